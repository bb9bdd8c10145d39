import { afterEach, beforeEach, expect, it, vi } from 'vitest'
import { followEnd } from './scroll'

beforeEach(() => vi.useFakeTimers())
afterEach(() => vi.useRealTimers())

// A list whose rows grow by 50 px every 100 ms, as pictures and code views load after opening.
function growingList() {
  const element = { scrollTop: 0, scrollHeight: 600, clientHeight: 400 }
  const toEnd = () => (element.scrollTop = element.scrollHeight - element.clientHeight)
  const grow = setInterval(() => (element.scrollHeight += 50), 100)
  followEnd(
    () => element as unknown as HTMLElement,
    toEnd,
    (ms, run) => setTimeout(run, ms),
    [0, 100, 200, 300, 400],
  )
  return { element, stop: () => clearInterval(grow) }
}

it('follows the growing rows to the end while the reader stays there', () => {
  const { element, stop } = growingList()
  vi.advanceTimersByTime(450)
  stop()
  expect(element.scrollTop).toBe(element.scrollHeight - element.clientHeight)
})

it('leaves the list where the reader moved it up, however the rows grow after', () => {
  const { element, stop } = growingList()
  vi.advanceTimersByTime(150)
  element.scrollTop = 0
  vi.advanceTimersByTime(300)
  stop()
  expect(element.scrollTop).toBe(0)
})
