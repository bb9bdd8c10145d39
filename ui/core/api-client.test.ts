import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { ApiClient, systemClock } from './api-client'
import { ApiError } from './api-error'
import { getToken, setToken } from './auth-token'
import { bus } from './event-bus'
import { authorizationHeader, createSessionInterceptor } from './session-interceptors'

type FetchArgs = [input: RequestInfo | URL, init?: RequestInit]

function reply(status: number, body: unknown, headers: Record<string, string> = {}) {
  const text = typeof body === 'string' ? body : JSON.stringify(body)
  return new Response(text, { status, headers })
}

/** Never answers; fails like the browser does once the request is aborted. */
function hang(_input: RequestInfo | URL, init?: RequestInit): Promise<Response> {
  return new Promise((_resolve, reject) => {
    init?.signal?.addEventListener('abort', () =>
      reject(new DOMException('The operation was aborted.', 'AbortError')),
    )
  })
}

function makeClient(fetchImpl: (...args: FetchArgs) => Promise<Response>, openPrompt = vi.fn()) {
  const fetchMock = vi.fn(fetchImpl)
  const client = new ApiClient({
    baseUrl: 'http://svc.test',
    fetch: fetchMock as unknown as typeof fetch,
    clock: systemClock,
  })
  client.requestInterceptors.push(authorizationHeader)
  client.responseInterceptors.push(createSessionInterceptor(systemClock, openPrompt))
  return { client, fetchMock, openPrompt }
}

async function failure(promise: Promise<unknown>): Promise<ApiError> {
  try {
    await promise
  } catch (error) {
    expect(error).toBeInstanceOf(ApiError)
    return error as ApiError
  }
  throw new Error('the call succeeded')
}

beforeEach(() => {
  vi.useFakeTimers()
  localStorage.clear()
})
afterEach(() => vi.useRealTimers())

describe('ApiClient requests', () => {
  it('posts JSON with the bearer token to base URL + path and returns the parsed body', async () => {
    setToken('tok-1', 3600)
    const { client, fetchMock } = makeClient(async () => reply(200, { items: [1, 2] }))
    const send = client.endpoint<{ a: number }, { items: number[] }>('/api/v1/x/y', 'POST')

    await expect(send({ a: 1 })).resolves.toEqual({ items: [1, 2] })
    const [url, init] = fetchMock.mock.calls[0]
    expect(url).toBe('http://svc.test/api/v1/x/y')
    expect(init?.method).toBe('POST')
    expect(init?.body).toBe('{"a":1}')
    expect(init?.headers).toMatchObject({
      'Content-Type': 'application/json',
      Authorization: 'Bearer tok-1',
    })
  })

  it('sends form data unchanged and without an explicit Content-Type', async () => {
    const { client, fetchMock } = makeClient(async () => reply(200, {}))
    const form = new FormData()
    form.append('file', 'content')
    await client.endpoint<FormData>('/api/v1/upload/media-file')(form)

    const init = fetchMock.mock.calls[0][1]
    expect(init?.body).toBe(form)
    const names = Object.keys(init?.headers ?? {}).map((name) => name.toLowerCase())
    expect(names).not.toContain('content-type')
  })

  it.each([
    ['a numeric code and message', { code: 10010, message: '好友不存在' }, 10010, '好友不存在'],
    ['no code', { message: '' }, 400, '业务错误'],
    ['a non-numeric code', { code: '7', message: '坏请求' }, 400, '坏请求'],
  ])('a 500 reply with %s fails once, without retry', async (_name, body, code, message) => {
    const { client, fetchMock } = makeClient(async () => reply(500, body))
    const error = await failure(client.request('/p'))
    expect([error.errcode, error.message]).toEqual([code, message])
    expect(fetchMock).toHaveBeenCalledTimes(1)
  })

  it('a 200 reply that is not JSON fails with -3 and is not retried', async () => {
    const { client, fetchMock } = makeClient(async () => reply(200, '<html>'))
    const error = await failure(client.request('/p'))
    expect(error.errcode).toBe(-3)
    expect(fetchMock).toHaveBeenCalledTimes(1)
  })

  it('a transport failure is retried once after 500 ms, then fails with -1', async () => {
    const { client, fetchMock } = makeClient(async () => {
      throw new TypeError('Failed to fetch')
    })
    const pending = failure(client.request('/p'))
    await vi.advanceTimersByTimeAsync(499)
    expect(fetchMock).toHaveBeenCalledTimes(1)
    await vi.advanceTimersByTimeAsync(1)
    const error = await pending
    expect(fetchMock).toHaveBeenCalledTimes(2)
    expect([error.errcode, error.message]).toEqual([-1, '网络连接失败，请重试'])
  })

  it('a transport failure followed by success returns the second reply', async () => {
    let calls = 0
    const { client } = makeClient(async () => {
      if (calls++ === 0) throw new TypeError('Failed to fetch')
      return reply(200, { ok: true })
    })
    const pending = client.request('/p')
    await vi.advanceTimersByTimeAsync(500)
    await expect(pending).resolves.toEqual({ ok: true })
  })

  it('a silent server is tried twice and fails with -2 after about 10.5 s', async () => {
    const { client, fetchMock } = makeClient(hang)
    const pending = failure(client.request('/p'))
    let settled = false
    void pending.then(() => (settled = true))

    await vi.advanceTimersByTimeAsync(10_499)
    expect(settled).toBe(false)
    expect(fetchMock).toHaveBeenCalledTimes(2)
    await vi.advanceTimersByTimeAsync(1)
    const error = await pending
    expect([error.errcode, error.message]).toEqual([-2, '请求超时'])
    expect(vi.getTimerCount()).toBe(0)
  })

  it("with the caller's own abort signal there is no time-out and no retry", async () => {
    const { client, fetchMock } = makeClient(hang)
    const controller = new AbortController()
    const pending = failure(client.request('/p', {}, { signal: controller.signal }))

    await vi.advanceTimersByTimeAsync(60_000)
    expect(fetchMock).toHaveBeenCalledTimes(1)
    controller.abort()
    const error = await pending
    expect(error.errcode).toBe(-3)
    expect(fetchMock).toHaveBeenCalledTimes(1)
  })

  it('makes no attempt for a negative retry count', async () => {
    const { client, fetchMock } = makeClient(async () => reply(200, {}))
    const error = await failure(client.request('/p', {}, { retry: -1 }))
    expect([error.errcode, error.message]).toEqual([-4, '请求失败'])
    expect(fetchMock).not.toHaveBeenCalled()
  })
})

describe('session handling in replies', () => {
  it('stores a refreshed token for 7200 s by default and announces it', async () => {
    setToken('old', 60)
    const refreshed = vi.fn()
    bus.subscribe('im:token-refreshed', refreshed)
    const { client } = makeClient(async () =>
      reply(200, {}, { 'Refresh-Access-Token': '  new-token ' }),
    )
    await client.request('/p')
    bus.unsubscribe('im:token-refreshed', refreshed)

    expect(refreshed).toHaveBeenCalledTimes(1)
    expect(getToken()).toBe('new-token')
    const stored = JSON.parse(localStorage.getItem('IM_AUTH_TOKEN') ?? '{}')
    expect(stored.expire).toBe(Date.now() + 7200 * 1000)
  })

  it('uses the lifetime header when it is a positive number', async () => {
    setToken('old', 60)
    const { client } = makeClient(async () =>
      reply(200, {}, { 'Refresh-Access-Token': 'n', 'Refresh-Access-Expires-At': '90' }),
    )
    await client.request('/p')
    const stored = JSON.parse(localStorage.getItem('IM_AUTH_TOKEN') ?? '{}')
    expect(stored.expire).toBe(Date.now() + 90_000)
  })

  it('ignores refresh headers that arrive after sign-out', async () => {
    const refreshed = vi.fn()
    bus.subscribe('im:token-refreshed', refreshed)
    const { client } = makeClient(async () => reply(200, {}, { 'Refresh-Access-Token': 'n' }))
    await client.request('/p')
    bus.unsubscribe('im:token-refreshed', refreshed)

    expect(getToken()).toBe('')
    expect(refreshed).not.toHaveBeenCalled()
  })

  it('a burst of 401 replies removes the token and prompts once per 5 s', async () => {
    setToken('tok', 3600)
    const { client, openPrompt } = makeClient(async () =>
      reply(401, { code: 401, message: '登录已失效' }),
    )
    const errors = await Promise.all([1, 2, 3].map(() => failure(client.request('/p'))))

    expect(errors.map((e) => e.message)).toEqual(['登录已失效', '登录已失效', '登录已失效'])
    expect(openPrompt).toHaveBeenCalledTimes(1)
    expect(getToken()).toBe('')

    vi.advanceTimersByTime(5000)
    await failure(client.request('/p'))
    expect(openPrompt).toHaveBeenCalledTimes(2)
  })

  it('a 401 without a readable body still prompts', async () => {
    const { client, openPrompt } = makeClient(async () => reply(401, ''))
    const error = await failure(client.request('/p'))
    expect([error.errcode, error.message]).toEqual([400, '业务错误'])
    expect(openPrompt).toHaveBeenCalledTimes(1)
  })
})

describe('a request sent from elsewhere', () => {
  it('gets the address and token of the client, and its reply still drives the session', () => {
    setToken('tok-1', 60)
    const { client, openPrompt } = makeClient(async () => reply(200, {}))
    expect(client.outgoing('/api/v1/x/y')).toEqual({
      url: 'http://svc.test/api/v1/x/y',
      headers: { 'Content-Type': 'application/json', Authorization: 'Bearer tok-1' },
    })

    client.received(new Response(null, { status: 200, headers: { 'Refresh-Access-Token': 'n' } }))
    expect(getToken()).toBe('n')
    client.received(new Response(null, { status: 401 }))
    expect(openPrompt).toHaveBeenCalledTimes(1)
    expect(getToken()).toBe('')
  })
})
