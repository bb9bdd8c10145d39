// Tells an online peer that the user is typing: at most once per quiet period, on its first
// keystroke (later ones within the period are dropped, none is sent after it).
import { systemNow, type Now } from '@/core/time-text'

export const TYPING_NOTIFY_MS = 3000

export interface TypingNotifierDeps {
  /** the user's preference to send typing notifications */
  enabled(): boolean
  emit(toFromId: number): void
  now?: Now
}

export interface TypingTarget {
  isGroup: boolean
  peerOnline: boolean
  toFromId: number
}

export function createTypingNotifier(deps: TypingNotifierDeps) {
  const now = deps.now ?? systemNow
  let lastSent = Number.NEGATIVE_INFINITY
  return {
    /** Called on every change of the editor's content. */
    typed(target: TypingTarget) {
      if (target.isGroup || !target.peerOnline || !deps.enabled()) return
      const at = now()
      if (at - lastSent < TYPING_NOTIFY_MS) return
      lastSent = at
      deps.emit(target.toFromId)
    },
    /** A new conversation starts a fresh period. */
    reset() {
      lastSent = Number.NEGATIVE_INFINITY
    },
  }
}
