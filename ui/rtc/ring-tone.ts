// The ring of an incoming call: the prompt tone again every two seconds until the call is
// answered or ends.
import { playPromptTone } from '@/core/prompt-tone'

export const RING_EVERY_MS = 2000

export interface Ring {
  start(): void
  stop(): void
}

export function createRing(play: () => void = () => playPromptTone()): Ring {
  let timer: ReturnType<typeof setInterval> | undefined
  return {
    start() {
      if (timer !== undefined) return
      play()
      timer = setInterval(play, RING_EVERY_MS)
    },
    stop() {
      if (timer !== undefined) clearInterval(timer)
      timer = undefined
    },
  }
}
