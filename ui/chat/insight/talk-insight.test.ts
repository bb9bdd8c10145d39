import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { ApiClient } from '@/core/api-client'
import type { TalkInsightReply, TalkInsightRequest } from './api'
import { createTalkInsight } from './talk-insight'

/** The insight over a real API client whose service answers after `delayMs`, or never. */
function insightAnswering(delayMs: number | null, reply: TalkInsightReply = {}) {
  const fetch = vi.fn(
    (_input: RequestInfo | URL, init?: RequestInit) =>
      new Promise<Response>((resolve, reject) => {
        init?.signal?.addEventListener('abort', () =>
          reject(new DOMException('aborted', 'AbortError')),
        )
        if (delayMs !== null)
          setTimeout(() => resolve(new Response(JSON.stringify(reply))), delayMs)
      }),
  )
  const client = new ApiClient({
    baseUrl: 'http://svc.test',
    fetch: fetch as typeof globalThis.fetch,
  })
  const endpoint = client.endpoint<TalkInsightRequest, TalkInsightReply>('/api/v1/ai/talk-insight')
  return { fetch, insight: createTalkInsight(endpoint) }
}

describe('conversation insight', () => {
  beforeEach(() => vi.useFakeTimers())
  afterEach(() => vi.useRealTimers())

  it('waits 100 s for the texts, asking once for both', async () => {
    const { fetch, insight } = insightAnswering(100_000, {
      summary: '周五发布',
      action_items: '- 李明：写说明',
    })
    const done = insight.analyse(2, 9)
    expect(insight.state.loading).toBe(true)
    await vi.advanceTimersByTimeAsync(100_000)
    await done
    expect(insight.state).toEqual({
      loading: false,
      error: '',
      summary: '周五发布',
      actionItems: '- 李明：写说明',
    })
    expect(JSON.parse(String(fetch.mock.calls[0]![1]!.body))).toEqual({
      talk_mode: 2,
      to_from_id: 9,
      task: 'both',
    })
  })

  it('gives up after 120 s with the time-out text and does not ask again', async () => {
    const { fetch, insight } = insightAnswering(null)
    const done = insight.analyse(1, 4)
    await vi.advanceTimersByTimeAsync(119_999)
    expect(insight.state.loading).toBe(true)
    await vi.advanceTimersByTimeAsync(1)
    await done
    await vi.advanceTimersByTimeAsync(10_000)
    expect(insight.state).toMatchObject({ loading: false, error: '请求超时', summary: '' })
    expect(fetch).toHaveBeenCalledTimes(1)
  })

  it('clears the last result and asks for a conversation first', async () => {
    const { fetch, insight } = insightAnswering(0, { summary: 'x' })
    const done = insight.analyse(1, 4)
    await vi.advanceTimersByTimeAsync(0)
    await done
    expect(insight.state.summary).toBe('x')
    await insight.analyse(1, 0)
    expect(insight.state).toEqual({
      loading: false,
      error: '请先选择会话',
      summary: '',
      actionItems: '',
    })
    expect(fetch).toHaveBeenCalledTimes(1)
  })
})
