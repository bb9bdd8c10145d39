// Choosing several messages of the open conversation: by their checkboxes, by a click on a row
// while choosing, or by dragging a rectangle over the rows. Turning the choice off empties it.
import { reactive, readonly } from 'vue'

/** A rectangle smaller than this in both directions is a click, not a drag. */
export const DRAG_MIN_PX = 10

export interface Box {
  left: number
  top: number
  right: number
  bottom: number
}

/** Toggles each id: one already chosen leaves the choice, any other joins it at the end. */
export function toggleIds(chosen: readonly string[], ids: readonly string[]): string[] {
  const next = [...chosen]
  for (const id of ids) {
    const at = next.indexOf(id)
    if (at >= 0) next.splice(at, 1)
    else next.push(id)
  }
  return next
}

/** The rectangle between the press and the pointer, clipped to the list's box. */
export function dragBox(
  from: { x: number; y: number },
  to: { x: number; y: number },
  clip: Box,
): Box {
  const clamp = (value: number, low: number, high: number) => Math.min(Math.max(value, low), high)
  const x1 = clamp(from.x, clip.left, clip.right)
  const x2 = clamp(to.x, clip.left, clip.right)
  const y1 = clamp(from.y, clip.top, clip.bottom)
  const y2 = clamp(to.y, clip.top, clip.bottom)
  return {
    left: Math.min(x1, x2),
    top: Math.min(y1, y2),
    right: Math.max(x1, x2),
    bottom: Math.max(y1, y2),
  }
}

export function isDrag(box: Box): boolean {
  return box.right - box.left > DRAG_MIN_PX || box.bottom - box.top > DRAG_MIN_PX
}

/** The ids of the rows the rectangle touches, top to bottom. */
export function rowsHit(box: Box, rows: readonly { id: string; box: Box }[]): string[] {
  return rows
    .filter(
      (row) =>
        row.box.left < box.right &&
        row.box.right > box.left &&
        row.box.top < box.bottom &&
        row.box.bottom > box.top,
    )
    .map((row) => row.id)
}

/** The choice of one conversation's list; the conversation panel shows its bar while it is on. */
export function createSelection() {
  const state = reactive({ on: false, ids: [] as string[] })
  return {
    state: readonly(state),
    /** Turns choosing on with this message chosen (the message menu's entry). */
    start(id: string) {
      state.on = true
      state.ids = toggleIds([], [id])
    },
    toggle(ids: readonly string[]) {
      state.ids = toggleIds(state.ids, ids)
    },
    /** The rows a dragged rectangle touched; choosing turns on when it touched any. */
    dragged(ids: readonly string[]) {
      if (ids.length === 0) return
      state.on = true
      state.ids = toggleIds(state.ids, ids)
    },
    off() {
      state.on = false
      state.ids = []
    },
  }
}

export type Selection = ReturnType<typeof createSelection>
