// The new-message tone: one audio element for the page, created on first use.
import toneUrl from './assets/prompt-tone.mp3'

let audio: HTMLAudioElement | undefined

/** Rewinds and plays the tone; a muted play at sign-in lets later unmuted plays start on their own. */
export function playPromptTone(muted = false): void {
  audio ??= new Audio(toneUrl)
  audio.currentTime = 0
  audio.muted = muted
  audio.play().catch(() => {
    // Autoplay refused or no audio device: a missing tone is not worth an error.
  })
}
