import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import type { DialogApi } from 'naive-ui'
import { getToken, setToken } from '@/core/auth-token'
import { uploadAnnex } from './annex-upload'

/** An XMLHttpRequest that records what it was given and answers with the reply it is told. */
class FakeRequest {
  url = ''
  headers: Record<string, string> = {}
  status = 0
  responseText = ''
  replyHeaders = ''
  upload: { onprogress?: (e: Partial<ProgressEvent>) => void } = {}
  onload?: () => void
  onerror?: () => void
  constructor(private readonly reply: (r: FakeRequest) => void) {}
  open(_method: string, url: string) {
    this.url = url
  }
  setRequestHeader(name: string, value: string) {
    this.headers[name] = value
  }
  getAllResponseHeaders() {
    return this.replyHeaders
  }
  send() {
    this.upload.onprogress?.({ lengthComputable: true, loaded: 50, total: 100 })
    this.reply(this)
  }
}

const RECORD = { annex_id: 3, annex_name: 'a.txt', annex_size: 1, created_at: '' }
const prompts: unknown[] = []

function upload(reply: (r: FakeRequest) => void) {
  let sent: FakeRequest | undefined
  const progress: number[] = []
  const done = uploadAnnex(
    9,
    new File(['x'], 'a.txt'),
    (p) => progress.push(p),
    () => (sent = new FakeRequest(reply)) as unknown as XMLHttpRequest,
  )
  return { done, progress, sent: () => sent! }
}

beforeEach(() => {
  localStorage.clear()
  prompts.length = 0
  setToken('old-token', 3600)
  window.$dialog = { create: (o: unknown) => prompts.push(o) } as unknown as DialogApi
})
afterEach(() => {
  delete window.$dialog
  vi.useRealTimers()
})

describe('the attachment upload follows the API client', () => {
  it('sends the token, reports progress and keeps a token the service refreshed', async () => {
    const { done, progress, sent } = upload((r) => {
      r.status = 200
      r.responseText = JSON.stringify(RECORD)
      r.replyHeaders =
        'content-type: application/json\r\nrefresh-access-token: new-token\r\nrefresh-access-expires-at: 7200\r\n'
      r.onload?.()
    })
    await expect(done).resolves.toEqual(RECORD)
    expect(sent().url).toMatch(/\/api\/v1\/article-annex\/upload$/)
    expect(sent().headers.Authorization).toBe('Bearer old-token')
    expect(Object.keys(sent().headers).map((h) => h.toLowerCase())).not.toContain('content-type')
    expect(progress).toEqual([50])
    expect(getToken()).toBe('new-token')
    expect(prompts).toEqual([])
  })

  it('an expired sign-in ends the session and asks to sign in again', async () => {
    const { done } = upload((r) => {
      r.status = 401
      r.responseText = JSON.stringify({ code: 401, message: '登录已过期' })
      r.onload?.()
    })
    await expect(done).rejects.toMatchObject({ message: '登录已过期' })
    expect(getToken()).toBe('')
    expect(prompts).toEqual([expect.objectContaining({ content: '登录已过期，请重新登录' })])
  })

  it('a lost connection fails with its own text and leaves the session alone', async () => {
    const { done } = upload((r) => r.onerror?.())
    await expect(done).rejects.toMatchObject({ message: '网络连接失败，请重试' })
    expect(getToken()).toBe('old-token')
    expect(prompts).toEqual([])
  })
})
