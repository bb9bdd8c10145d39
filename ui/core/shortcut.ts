// The page's keyboard shortcuts: Ctrl with a letter, which is Cmd on macOS. Both are taken on
// every system, so a shortcut needs no knowledge of the platform in the browser or the shell.
import { onBeforeUnmount, onMounted } from 'vue'

/** Ctrl (or Cmd) and `letter`, without Alt or Shift; by the key's place as well as its text. */
export function isShortcut(event: KeyboardEvent, letter: string): boolean {
  if (!(event.ctrlKey || event.metaKey) || event.altKey || event.shiftKey) return false
  return event.key.toLowerCase() === letter || event.code === `Key${letter.toUpperCase()}`
}

/**
 * Runs `run` on the shortcut for the lifetime of the calling component, in place of what the
 * browser would do with it. `run` answers false to leave the key to the browser.
 */
export function useShortcut(letter: string, run: (event: KeyboardEvent) => boolean | void) {
  const onKey = (event: KeyboardEvent) => {
    if (!isShortcut(event, letter) || run(event) === false) return
    event.preventDefault()
  }
  onMounted(() => window.addEventListener('keydown', onKey))
  onBeforeUnmount(() => window.removeEventListener('keydown', onKey))
}
