import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { ROWS_AROUND, SCROLL_REST_MS, createPresenceWindow, rowsInView } from './presence-window'

beforeEach(() => vi.useFakeTimers())
afterEach(() => vi.useRealTimers())

const ids = (from: number, to: number) => Array.from({ length: to - from }, (_, i) => from + i)

describe('presence of the friends in view', () => {
  it('asks about the first screen right away, then only what scrolling rests on, each friend once', () => {
    const refresh = vi.fn(async (_ids: readonly number[]) => {})
    const presence = createPresenceWindow(refresh)
    presence.renew(ids(0, 20))
    expect(refresh).not.toHaveBeenCalled() // not within the task that draws the list
    vi.advanceTimersByTime(0)
    expect(refresh).toHaveBeenCalledWith(ids(0, 20))

    // A scroll in progress asks nothing; where it comes to rest, only the friends not yet asked.
    presence.viewed(ids(5, 25))
    vi.advanceTimersByTime(SCROLL_REST_MS - 1)
    presence.viewed(ids(10, 30))
    vi.advanceTimersByTime(SCROLL_REST_MS - 1)
    expect(refresh).toHaveBeenCalledTimes(1)
    vi.advanceTimersByTime(1)
    expect(refresh).toHaveBeenLastCalledWith(ids(20, 30))

    presence.viewed(ids(0, 30))
    vi.advanceTimersByTime(SCROLL_REST_MS)
    expect(refresh).toHaveBeenCalledTimes(2)

    // Renewed (the page came back): everything in view is asked again.
    presence.renew(ids(0, 30))
    vi.advanceTimersByTime(0)
    expect(refresh).toHaveBeenLastCalledWith(ids(0, 30))
  })

  it('asks nothing after it stopped', () => {
    const refresh = vi.fn(async (_ids: readonly number[]) => {})
    const presence = createPresenceWindow(refresh)
    presence.viewed([1, 2])
    presence.stop()
    vi.advanceTimersByTime(SCROLL_REST_MS * 2)
    expect(refresh).not.toHaveBeenCalled()
  })

  it.each([
    // scrollTop, view height: rows of 80 px out of 5,000
    [0, 800, 0, 10 + ROWS_AROUND],
    [8000, 800, 100 - ROWS_AROUND, 110 + ROWS_AROUND],
    [80 * 4990, 800, 4990 - ROWS_AROUND, 5000],
    [4000, 0, 50 - ROWS_AROUND, 50 + ROWS_AROUND],
  ])('rows in view at %i px in %i px', (top, height, first, end) => {
    expect(rowsInView(ids(0, 5000), top, height, 80)).toEqual(ids(first, end))
  })
})
