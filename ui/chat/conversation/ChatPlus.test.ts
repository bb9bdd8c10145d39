import { flushPromises, mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { beforeEach, describe, expect, it, vi } from 'vitest'
import ChatPlus from './ChatPlus.vue'
import type { MessageRecord } from '../model/message-record'

beforeEach(() => {
  setActivePinia(createPinia())
  // The page lays nothing out here: the scroller shows 100 px, and each row is 40 px tall.
  vi.spyOn(HTMLElement.prototype, 'clientHeight', 'get').mockReturnValue(100)
  vi.spyOn(HTMLElement.prototype, 'offsetHeight', 'get').mockReturnValue(40)
})

const records = (prefix: string, count: number): MessageRecord[] =>
  Array.from({ length: count }, (_, i) => ({
    msg_id: `${prefix}${i}`,
    msg_type: 1,
    from_id: 9,
    nickname: 'Ann',
    avatar: '',
    send_time: '2026-12-16 10:00:00',
    is_revoked: 0,
    extra: { content: `line ${i}` },
    quote: {},
    status: 1,
  }))

/** The message ids whose drawn heights the list remembers. */
const remembered = (wrapper: ReturnType<typeof mount>) => [
  ...(
    wrapper.vm as unknown as { virtualizer: { itemSizeCache: Map<string, number> } }
  ).virtualizer.itemSizeCache.keys(),
]

describe('the message list', () => {
  it('forgets the heights of one conversation when it empties for the next', async () => {
    const wrapper = mount(ChatPlus, {
      props: { records: records('a', 5), ownId: 1 },
      attachTo: document.body,
      global: { stubs: { 'im-avatar': true } },
    })
    // Rows are measured once all that enter together are in.
    await flushPromises()
    expect(remembered(wrapper).length).toBeGreaterThan(0)
    await wrapper.setProps({ records: [] })
    await wrapper.setProps({ records: records('b', 5) })
    await flushPromises()
    expect(remembered(wrapper).length).toBeGreaterThan(0)
    expect(remembered(wrapper).every((id) => id.startsWith('b'))).toBe(true)
    wrapper.unmount()
  })

  it.each([
    ['a following list makes the rows at its end', true, 49],
    ['a list read from the top makes its first rows', false, 0],
  ])('%s when its records come', async (_, follow, expected) => {
    const wrapper = mount(ChatPlus, {
      props: { records: [], ownId: 1, follow },
      attachTo: document.body,
      global: { stubs: { 'im-avatar': true } },
    })
    await wrapper.setProps({ records: records('a', 50) })
    const made = wrapper.findAll('[data-index]').map((row) => Number(row.attributes('data-index')))
    expect(made).toContain(expected)
    expect(made).not.toContain(49 - expected)
    wrapper.unmount()
  })
})
