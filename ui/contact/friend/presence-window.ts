// The presence of the friends in view. A book of thousands of friends would otherwise cost
// thousands of requests each time it opens; here a screenful is asked when the list opens and
// whatever scrolls into view once scrolling rests, each friend once per opening. The realtime
// presence events keep the store current after that.
import { PRESENCE_BATCH } from '../presence-refresh'

/** How long scrolling must rest before the friends in view are asked about. */
export const SCROLL_REST_MS = 250

/** Rows asked about above and below the ones in view, so a short scroll finds them known. */
export const ROWS_AROUND = PRESENCE_BATCH

export interface PresenceWindow {
  /** The list now shows `ids`; asked about once scrolling rests. */
  viewed(ids: readonly number[]): void
  /** Everything known may be stale (the list loaded again, the page came back): ask right away. */
  renew(ids: readonly number[]): void
  stop(): void
}

export function createPresenceWindow(
  refresh: (ids: readonly number[]) => Promise<void>,
  restMs = SCROLL_REST_MS,
): PresenceWindow {
  const asked = new Set<number>()
  let timer: ReturnType<typeof setTimeout> | undefined

  function stop() {
    clearTimeout(timer)
    timer = undefined
  }

  function ask(ids: readonly number[]) {
    const fresh = ids.filter((id) => !asked.has(id))
    for (const id of fresh) asked.add(id)
    if (fresh.length) void refresh(fresh)
  }

  return {
    viewed(ids) {
      stop()
      timer = setTimeout(() => {
        timer = undefined
        ask(ids)
      }, restMs)
    },
    renew(ids) {
      stop()
      asked.clear()
      // In a task of its own: the requests are not started inside the task that draws the list.
      timer = setTimeout(() => {
        timer = undefined
        ask(ids)
      })
    },
    stop,
  }
}

/** The rows in view of a list of `rowHeight` rows scrolled to `scrollTop`, with some around. */
export function rowsInView<T>(
  rows: readonly T[],
  scrollTop: number,
  viewHeight: number,
  rowHeight: number,
): T[] {
  const first = Math.max(0, Math.floor(scrollTop / rowHeight) - ROWS_AROUND)
  const last = Math.ceil((scrollTop + viewHeight) / rowHeight) + ROWS_AROUND
  return rows.slice(first, last)
}
