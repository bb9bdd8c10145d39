import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { systemClock } from './api-client'
import { startPageUpdateWatcher } from './page-update-watcher'

const page = (entry: string | null) =>
  `<!doctype html><html><head>${entry ? `<script type="module" src="${entry}"></script>` : ''}</head><body></body></html>`

let stop: () => void = () => {}

beforeEach(() => {
  vi.useFakeTimers()
  document.head.innerHTML = '<script type="module" src="/assets/index-old.js"></script>'
})
afterEach(() => {
  stop()
  vi.useRealTimers()
  document.head.innerHTML = ''
})

describe('page-update watcher', () => {
  it('asks after a new build is served, and again next time when declined', async () => {
    let served = page('/assets/index-old.js')
    const confirm = vi.fn(() => false)
    const reload = vi.fn()
    const fetchMock = vi.fn(async () => new Response(served))
    stop = startPageUpdateWatcher(300_000, {
      fetch: fetchMock as unknown as typeof fetch,
      clock: systemClock,
      confirm,
      reload,
    })

    await vi.advanceTimersByTimeAsync(300_000)
    expect(fetchMock).toHaveBeenCalledWith(window.location.href, { cache: 'no-store' })
    expect(confirm).not.toHaveBeenCalled()

    served = page('/assets/index-new.js')
    await vi.advanceTimersByTimeAsync(300_000)
    expect(confirm).toHaveBeenCalledOnce()
    expect(reload).not.toHaveBeenCalled()

    confirm.mockReturnValue(true)
    await vi.advanceTimersByTimeAsync(300_000)
    expect(confirm).toHaveBeenCalledTimes(2)
    expect(reload).toHaveBeenCalledOnce()
  })

  it('skips checks that fail or find no entry script', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {})
    const confirm = vi.fn(() => true)
    const fetchMock = vi
      .fn()
      .mockRejectedValueOnce(new TypeError('offline'))
      .mockResolvedValueOnce(new Response(page(null)))
    stop = startPageUpdateWatcher(1000, {
      fetch: fetchMock as unknown as typeof fetch,
      clock: systemClock,
      confirm,
    })
    await vi.advanceTimersByTimeAsync(2000)
    expect(fetchMock).toHaveBeenCalledTimes(2)
    expect(confirm).not.toHaveBeenCalled()
  })

  it('does not start on a page without a built entry script', async () => {
    document.head.innerHTML = '<script type="module" src="/main.ts"></script>'
    const fetchMock = vi.fn()
    stop = startPageUpdateWatcher(1000, { fetch: fetchMock as unknown as typeof fetch })
    await vi.advanceTimersByTimeAsync(5000)
    expect(fetchMock).not.toHaveBeenCalled()
  })
})
