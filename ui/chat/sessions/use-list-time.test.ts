import { mount } from '@vue/test-utils'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { defineComponent, h, ref } from 'vue'
import { useListTime } from './use-list-time'

afterEach(() => vi.useRealTimers())

describe('list time of a row', () => {
  it('moves on every minute and follows a new time, with one timer for all rows', async () => {
    vi.useFakeTimers()
    vi.setSystemTime(new Date(2026, 2, 15, 9, 8, 10))
    const updatedAt = ref('2026-03-15 09:08:00')
    const Row = defineComponent({
      setup() {
        const time = useListTime(updatedAt)
        return () => h('span', time.value)
      },
    })
    const started = vi.spyOn(globalThis, 'setInterval')
    const stopped = vi.spyOn(globalThis, 'clearInterval')
    const rows = [mount(Row), mount(Row)]
    expect(rows[0].text()).toBe('刚刚')
    expect(started).toHaveBeenCalledTimes(1)

    await vi.advanceTimersByTimeAsync(60_000)
    expect(rows[0].text()).toBe('1分钟前')
    updatedAt.value = '2026-03-14 22:00:00'
    await vi.advanceTimersByTimeAsync(0)
    expect(rows[1].text()).toBe('昨天 22:00')

    rows[0].unmount()
    expect(stopped).not.toHaveBeenCalled()
    rows[1].unmount()
    expect(stopped).toHaveBeenCalledWith(started.mock.results[0].value)
  })
})
