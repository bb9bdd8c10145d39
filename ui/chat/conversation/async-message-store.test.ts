import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { ApiError } from '@/core/api-error'
import { useUserStore } from '@/core/user-store'
import * as api from '../api'
import {
  MsgIdsCache,
  PENDING_ECHO_CAPACITY,
  useAsyncMessageStore,
  type AsyncSendRequest,
} from './async-message-store'
import { useDialogueStore } from './dialogue-store'
import type { MessageRecord } from '../model/message-record'
import { normalizeSession } from '../model/session-record'

vi.mock('../api', () => ({ fetchMessageSend: vi.fn() }))
const send = vi.mocked(api.fetchMessageSend)

const text = (content: string, quote_id = ''): AsyncSendRequest => ({
  type: 'text',
  talk_mode: 1,
  to_from_id: 7,
  quote_id,
  body: { content, text: content, mentions: [] },
})

const record = (id: string): MessageRecord | undefined =>
  useDialogueStore().records.find((item) => item.msg_id === id)

/** Lets every settled promise run its continuation, without moving the clock. */
const settle = () => vi.advanceTimersByTimeAsync(0)

const failWith = (message: string) => send.mockRejectedValue(new ApiError(400, message))

beforeEach(() => {
  vi.useFakeTimers()
  setActivePinia(createPinia())
  send.mockReset()
  window.$message = { error: vi.fn(), success: vi.fn(), warning: vi.fn() } as never
  useUserStore().$patch({ uid: 3, nickname: 'Me', avatar: '/a.png' })
  useDialogueStore().setDialogue(normalizeSession({ talk_mode: 1, to_from_id: 7, name: 'Peer' }))
})
afterEach(() => {
  vi.useRealTimers()
  vi.restoreAllMocks()
})

describe('a pending send', () => {
  it('shows a sending bubble at once, then sent; the id waits in the cache for the echo', async () => {
    send.mockResolvedValue({})
    const store = useAsyncMessageStore()
    const id = store.addAsyncMessage(text('hello'))

    expect(id).toMatch(/^[0-9a-f]{32}$/)
    expect(record(id)).toMatchObject({
      msg_type: 1,
      from_id: 3,
      nickname: 'Me',
      is_revoked: 2,
      sequence: 0,
      status: 2,
      extra: { content: 'hello' },
      quote: {},
    })
    expect(send.mock.calls[0][0]).toMatchObject({ msg_id: id, type: 'text', talk_mode: 1 })
    expect(store.items).toHaveLength(1)

    await settle()
    expect(record(id)?.status).toBe(1)
    expect(store.items).toHaveLength(0)
    expect(store.msgIdsCache.has(id)).toBe(true)
    store.msgIdsCache.clear(id)
    expect(store.msgIdsCache.has(id)).toBe(false)
  })

  it('keeps at most a bounded number of ids waiting for an echo, dropping the oldest', () => {
    const cache = new MsgIdsCache()
    const ids = Array.from({ length: PENDING_ECHO_CAPACITY + 1 }, (_, i) => `id${i}`)
    cache.add(ids[0])
    ids.slice(2).forEach((id) => cache.add(id))
    cache.add(ids[0]) // added again: the newest now, so the next oldest goes instead
    cache.add(ids[1])
    expect([ids[0], ids[1], ids.at(-1)].map((id) => cache.has(id!))).toEqual([true, true, true])
    expect(cache.has(ids[2])).toBe(false)
  })

  it.each([
    ['a quoted message with text', { content: 'earlier' }, 'earlier'],
    ['a quoted message without text', { url: '/i.png' }, '查看消息'],
  ])('carries a quote summary of %s', (_, extra, content) => {
    send.mockResolvedValue({})
    const dialogue = useDialogueStore()
    dialogue.addDialogueRecord({
      ...({} as MessageRecord),
      msg_id: 'q1',
      msg_type: 3,
      nickname: 'Ann',
      extra,
      quote: {},
    })
    const id = useAsyncMessageStore().addAsyncMessage(text('reply', 'q1'))
    expect(record(id)?.quote).toEqual({ quote_id: 'q1', msg_type: 1, nickname: 'Ann', content })
  })

  it('adds no bubble to a conversation that is not the open one', () => {
    send.mockResolvedValue({})
    const id = useAsyncMessageStore().addAsyncMessage({ ...text('note'), to_from_id: 9 })
    expect(record(id)).toBeUndefined()
    expect(send).toHaveBeenCalledTimes(1)
  })
})

describe('retries', () => {
  it('sends seven times with waits of 0, 1.5, 3, 4.5, 6 and 7.5 s, then fails', async () => {
    const consoleError = vi.spyOn(console, 'error').mockImplementation(() => {})
    failWith('服务繁忙')
    const store = useAsyncMessageStore()
    const id = store.addAsyncMessage(text('hello'))

    await settle()
    expect(send).toHaveBeenCalledTimes(2) // the first retry waits 0 ms
    for (const [wait, calls] of [
      [1500, 3],
      [3000, 4],
      [4500, 5],
      [6000, 6],
      [7500, 7],
    ]) {
      await vi.advanceTimersByTimeAsync(wait - 1)
      expect(send).toHaveBeenCalledTimes(calls - 1)
      await vi.advanceTimersByTimeAsync(1)
      expect(send).toHaveBeenCalledTimes(calls)
    }
    expect(record(id)?.status).toBe(3)
    expect(store.msgIdsCache.has(id)).toBe(false)
    expect(consoleError).toHaveBeenCalledWith('Failed to send message after', 6, 'retries')
    expect(window.$message?.error).toHaveBeenCalledWith('服务繁忙')
    await vi.advanceTimersByTimeAsync(60_000)
    expect(send).toHaveBeenCalledTimes(7)
  })

  it('succeeds on a later attempt', async () => {
    send.mockRejectedValueOnce(new ApiError(-1, '网络连接失败，请重试')).mockResolvedValue({})
    const id = useAsyncMessageStore().addAsyncMessage(text('hello'))
    await settle()
    expect(send).toHaveBeenCalledTimes(2)
    expect(record(id)?.status).toBe(1)
    expect(window.$message?.error).not.toHaveBeenCalled()
  })

  it('stops as sent when the echo came back while a retry waited', async () => {
    failWith('请求超时')
    const store = useAsyncMessageStore()
    const id = store.addAsyncMessage(text('hello'))
    await settle()
    store.msgIdsCache.clear(id) // the realtime dispatch saw the echo
    await vi.advanceTimersByTimeAsync(1500)
    expect(send).toHaveBeenCalledTimes(2)
    expect(record(id)?.status).toBe(1)
  })

  it('gives up at once on a refusal that no retry can change', async () => {
    failWith('此群聊已解散')
    const store = useAsyncMessageStore()
    const id = store.addAsyncMessage(text('hello'))
    await settle()
    expect(send).toHaveBeenCalledTimes(1)
    expect(record(id)?.status).toBe(3)
    expect(store.msgIdsCache.has(id)).toBe(false)
    expect(window.$message?.error).toHaveBeenCalledWith('此群聊已解散')
  })
})

describe('failure texts', () => {
  it('shows a mute text once for queued messages failing together, again after 2800 ms', async () => {
    failWith('当前群聊全员禁言中')
    const store = useAsyncMessageStore()
    const ids = ['a', 'b', 'c'].map((content) => store.addAsyncMessage(text(content)))
    await settle()
    expect(ids.map((id) => record(id)?.status)).toEqual([3, 3, 3])
    expect(window.$message?.error).toHaveBeenCalledTimes(1)

    await vi.advanceTimersByTimeAsync(2799)
    store.addAsyncMessage(text('d'))
    await settle()
    expect(window.$message?.error).toHaveBeenCalledTimes(1)
    await vi.advanceTimersByTimeAsync(2800)
    store.addAsyncMessage(text('e'))
    await settle()
    expect(window.$message?.error).toHaveBeenCalledTimes(2)
  })

  it('shows other refusals every time', async () => {
    failWith('暂无权限发送消息')
    const store = useAsyncMessageStore()
    store.addAsyncMessage(text('a'))
    store.addAsyncMessage(text('b'))
    await settle()
    expect(window.$message?.error).toHaveBeenCalledTimes(2)
  })
})

describe('undelivered messages', () => {
  it('come back when their conversation is opened again, until they are delivered', async () => {
    failWith('暂无权限发送消息')
    const store = useAsyncMessageStore()
    const failed = store.addAsyncMessage(text('first'))
    await settle()
    send.mockReset().mockReturnValue(new Promise(() => {})) // the next one stays in flight
    const sending = store.addAsyncMessage(text('second'))
    store.addAsyncMessage({ ...text('elsewhere'), to_from_id: 9 })

    const dialogue = useDialogueStore()
    dialogue.setDialogue(normalizeSession({ talk_mode: 1, to_from_id: 7, name: 'Peer' }))
    const back = store.unsentRecords(1, 7)
    expect(back.map((item) => [item.msg_id, item.status])).toEqual([
      [failed, 3],
      [sending, 2],
    ])
    back.forEach((item) => dialogue.addDialogueRecord(item))

    send.mockReset().mockResolvedValue({})
    store.resendAsyncMessage(failed)
    expect(record(failed)?.status).toBe(2)
    await settle()
    expect(record(failed)?.status).toBe(1)
    expect(store.unsentRecords(1, 7).map((item) => item.msg_id)).toEqual([sending])
  })
})

describe('sending again', () => {
  it('resends a failed message under the same id and turns it sent', async () => {
    failWith('暂无权限发送消息')
    const store = useAsyncMessageStore()
    const id = store.addAsyncMessage(text('hello'))
    await settle()
    expect(record(id)?.status).toBe(3)

    send.mockReset().mockResolvedValue({})
    expect(store.resendAsyncMessage(id)).toBe(true)
    expect(record(id)?.status).toBe(2)
    expect(store.msgIdsCache.has(id)).toBe(true)
    await settle()
    expect(send.mock.calls[0][0]?.msg_id).toBe(id)
    expect(record(id)?.status).toBe(1)
    expect(useDialogueStore().records).toHaveLength(1)
    // a message that is not (or no longer) failed is not sent twice
    expect(store.resendAsyncMessage(id)).toBe(false)
  })
})
