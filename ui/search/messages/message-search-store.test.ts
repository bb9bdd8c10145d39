import { createPinia, setActivePinia } from 'pinia'
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { ApiError } from '@/core/api-error'
import * as api from '../api'
import type { MessageSearchItem } from '../api'
import { SEARCH_PAGE, SearchStatus, useMessageSearchStore } from './message-search-store'

vi.mock('../api', () => ({ fetchSearchMessages: vi.fn() }))
const fetch = vi.mocked(api.fetchSearchMessages)

const item = (talk: number, id: number): MessageSearchItem => ({
  talk_mode: 2,
  to_from_id: talk,
  name: `群${talk}`,
  avatar: '',
  record: {
    msg_id: `m${id}`,
    msg_type: 1,
    from_id: 5,
    nickname: 'Ann',
    avatar: '',
    send_time: '2026-03-15 09:00:00',
    is_revoked: 0,
    extra: '{"content":"会议"}',
    quote: '{}',
  },
  text: '会议',
  hits: [[0, 2]],
})

beforeEach(() => {
  setActivePinia(createPinia())
  vi.clearAllMocks()
  window.$message = { error: vi.fn(), success: vi.fn(), warning: vi.fn() } as never
})

describe('the message search', () => {
  it('groups results by conversation in the order of their newest, across pages', async () => {
    const search = useMessageSearchStore()
    const full = [item(1, 30), item(2, 29), item(1, 28)]
    while (full.length < SEARCH_PAGE) full.push(item(3, 100 + full.length))
    fetch.mockResolvedValueOnce({ items: full, cursor: 77 })
    search.openSearch({ keyword: ' 会议 ' })
    await vi.waitFor(() => expect(search.status).toBe(SearchStatus.Loaded))
    expect(fetch).toHaveBeenLastCalledWith({ keyword: '会议', cursor: 0, limit: 20 }, undefined)
    expect(search.more).toBe(true)

    fetch.mockResolvedValueOnce({ items: [item(2, 5), item(4, 4)], cursor: 4 })
    await search.loadMore()
    expect(fetch).toHaveBeenLastCalledWith({ keyword: '会议', cursor: 77, limit: 20 }, undefined)
    expect(search.more).toBe(false)
    const rows = search.rows.map((row) =>
      row.type === 'talk' ? `${row.name}(${row.count})` : row.found.record.msg_id,
    )
    expect(rows.slice(0, 7)).toEqual(['群1(2)', 'm30', 'm28', '群2(2)', 'm29', 'm5', '群3(17)'])
    expect(rows.slice(-2)).toEqual(['群4(1)', 'm4'])
    // No more pages: nothing is asked.
    await search.loadMore()
    expect(fetch).toHaveBeenCalledTimes(2)
  })

  it('sends the filters of one conversation, sender, kind and days', async () => {
    const search = useMessageSearchStore()
    fetch.mockResolvedValue({ items: [], cursor: 0 })
    search.openSearch({ keyword: 'Q3', talk: { talk_mode: 1, to_from_id: 8, name: 'Bob' } })
    Object.assign(search.filters, { fromId: 8, msgType: 6, dates: ['2026-03-01', '2026-03-15'] })
    await search.search()
    expect(fetch).toHaveBeenLastCalledWith(
      {
        keyword: 'Q3',
        talk_mode: 1,
        to_from_id: 8,
        from_id: 8,
        msg_type: 6,
        date_from: '2026-03-01',
        date_to: '2026-03-15',
        cursor: 0,
        limit: 20,
      },
      undefined,
    )
    expect(search.status).toBe(SearchStatus.Loaded)
    expect(search.found).toEqual([])
  })

  it('shows only the latest search, says why one failed, and asks nothing for blanks', async () => {
    const search = useMessageSearchStore()
    let answer!: (reply: { items: MessageSearchItem[]; cursor: number }) => void
    fetch.mockReturnValueOnce(new Promise((resolve) => (answer = resolve)))
    search.openSearch({ keyword: '旧' })
    fetch.mockRejectedValueOnce(new ApiError(429, '搜索过于频繁，请稍后再试'))
    search.keyword = '新'
    await search.search()
    answer({ items: [item(1, 1)], cursor: 1 })
    await Promise.resolve()
    expect(search.found).toEqual([])
    expect(search.status).toBe(SearchStatus.Failed)
    expect(search.failure).toBe('搜索过于频繁，请稍后再试')

    search.keyword = '   '
    await search.search()
    expect(fetch).toHaveBeenCalledTimes(2)
    expect(search.status).toBe(SearchStatus.Idle)
  })
})
