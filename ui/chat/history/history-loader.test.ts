import { describe, expect, it } from 'vitest'
import { ApiError, ApiErrorCode } from '@/core/api-error'
import type { MessageRecordsReply } from '../api'
import { createHistoryLoader, historyTabs, type HistoryRequest } from './history-loader'

type Reply = [ApiError, null] | [null, MessageRecordsReply]

const wire = (n: number) => ({
  msg_id: `m${n}`,
  msg_type: 1,
  from_id: 2,
  nickname: 'a',
  avatar: '',
  send_time: '2026-12-16 10:00:00',
  is_revoked: 0,
  extra: JSON.stringify({ content: `t${n}` }),
})
const page = (from: number, count: number, cursor: number): Reply => [
  null,
  { items: Array.from({ length: count }, (_, i) => wire(from + i)), cursor },
]

/** A service whose replies the test hands out one by one, in any order. */
function service() {
  const waiting: { request: HistoryRequest; answer: (reply: Reply) => void }[] = []
  const loader = createHistoryLoader({
    target: () => ({ talk_mode: 2, to_from_id: 9 }),
    fetch: (request) => new Promise((answer) => waiting.push({ request, answer })),
  })
  return { loader, waiting }
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0))

describe('history pages', () => {
  it('pages by cursor to the end and keeps the list when a page fails', async () => {
    const { loader, waiting } = service()
    let done = loader.load()
    expect(loader.state.loading).toBe(true)
    waiting[0]!.answer(page(0, 30, 170))
    expect(await done).toBe(true)

    done = loader.load()
    expect(loader.state.loading).toBe(false)
    waiting[1]!.answer([new ApiError(ApiErrorCode.Network, '网络连接失败，请重试'), null])
    expect(await done).toBe(true)

    done = loader.load()
    waiting[2]!.answer(page(30, 4, 140))
    expect(await done).toBe(false)

    expect(waiting.map((w) => w.request.cursor)).toEqual([0, 170, 170])
    expect(waiting[0]!.request).toEqual({
      talk_mode: 2,
      to_from_id: 9,
      msg_type: 0,
      cursor: 0,
      limit: 30,
    })
    expect(loader.state.records.map((r) => r.msg_id)).toHaveLength(34)
    expect(loader.state.records[31]!.extra).toEqual({ content: 't31' })
  })

  it('loads the new kind at once and drops the page of the kind left behind', async () => {
    const { loader, waiting } = service()
    const first = loader.load()
    loader.setType(6)
    const second = loader.load()
    expect(waiting.map((w) => [w.request.msg_type, w.request.cursor])).toEqual([
      [0, 0],
      [6, 0],
    ])
    waiting[1]!.answer(page(100, 2, 5))
    expect(await second).toBe(false)
    waiting[0]!.answer(page(0, 30, 50))
    expect(await first).toBeNull()
    await flush()
    expect(loader.state.records.map((r) => r.msg_id)).toEqual(['m100', 'm101'])
    expect(loader.state.loading).toBe(false)
  })

  it('does not ask twice for the same page, and starts a chosen day afresh', async () => {
    const { loader, waiting } = service()
    void loader.load()
    expect(await loader.load()).toBeNull()
    expect(waiting).toHaveLength(1)
    loader.setDate('2026-12-01')
    void loader.load()
    expect(waiting[1]!.request).toMatchObject({ cursor: 0, date: '2026-12-01' })
  })

  it('offers the vote tab in groups only', () => {
    expect(historyTabs(false).map((t) => t.label)).toEqual([
      '全部',
      '图片',
      '音频',
      '视频',
      '文件',
      '会话',
      '代码',
      '位置',
    ])
    expect(historyTabs(true).at(-1)).toEqual({ label: '群投票', msgType: 11, groupsOnly: true })
  })
})
