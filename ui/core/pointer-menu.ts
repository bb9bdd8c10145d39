// A drop-down menu opened at the pointer by a right click (or at a point the opener gives),
// holding what it was opened on. One menu serves every row of a list: a menu component per row
// makes a long list slow.
import { nextTick, ref } from 'vue'

export function usePointerMenu<T>(offset = 0) {
  const menu = ref({ show: false, x: 0, y: 0, target: undefined as T | undefined })
  // Records are plain data, so the ref's unwrapping leaves them as they are.
  const target = () => menu.value.target as T | undefined

  /** Shows the menu at once at a point of the window, holding `target`. */
  function showAt(x: number, y: number, target: T) {
    menu.value = { show: true, x, y, target }
  }

  async function open(event: MouseEvent, target: T) {
    // Closed first, so a second right click moves the menu instead of keeping it in place.
    menu.value.show = false
    await nextTick()
    showAt(event.clientX + offset, event.clientY + offset, target)
  }

  // The right button's release after opening the menu is not a click elsewhere.
  function closeOutside(event: MouseEvent) {
    if (event.button !== 2) menu.value.show = false
  }

  /** Closes the menu and gives what it was opened on. */
  function take(): T | undefined {
    menu.value.show = false
    return target()
  }

  return { menu, target, showAt, open, closeOutside, take }
}

/** What the menu component reads of a pointer menu. */
export type PointerMenuState = Pick<ReturnType<typeof usePointerMenu>, 'menu' | 'closeOutside'>
