// The one HTTP client of the interface. What it relies on from the service is written down in
// service-contract.md beside this file. Transport and clock are injected so that retries and
// time-outs are testable without a browser or real waiting.
import { ApiError, ApiErrorCode } from './api-error'

export interface RequestOptions {
  method?: string
  /** ms before the attempt is aborted; ignored when the caller brings its own signal. */
  timeout?: number
  /** extra attempts after a transport failure or a time-out. */
  retry?: number
  retryDelay?: number
  headers?: Record<string, string>
  signal?: AbortSignal
}

export interface Clock {
  now(): number
  setTimeout(callback: () => void, ms: number): unknown
  clearTimeout(handle: unknown): void
}

export const systemClock: Clock = {
  now: () => Date.now(),
  setTimeout: (callback, ms) => globalThis.setTimeout(callback, ms),
  clearTimeout: (handle) => globalThis.clearTimeout(handle as ReturnType<typeof setTimeout>),
}

export interface OutgoingRequest {
  url: string
  headers: Record<string, string>
}

export type RequestInterceptor = (request: OutgoingRequest) => void
/** Sees every reply the service gave and may replace its parsed body. */
export type ResponseInterceptor = (response: Response, body: unknown) => unknown

/**
 * One server path. An endpoint not typed yet takes any JSON object and replies `unknown`: the
 * first code that reads its reply names both types where the endpoint is declared.
 */
export type Endpoint<Req extends object = Record<string, unknown>, Res = unknown> = (
  body?: Req,
  options?: RequestOptions,
) => Promise<Res>

export const DEFAULT_OPTIONS = {
  method: 'POST',
  timeout: 5000,
  retry: 1,
  retryDelay: 500,
  headers: { 'Content-Type': 'application/json' } as Record<string, string>,
}

export interface ApiClientDeps {
  baseUrl: string
  fetch?: typeof fetch
  clock?: Clock
}

export class ApiClient {
  readonly requestInterceptors: RequestInterceptor[] = []
  readonly responseInterceptors: ResponseInterceptor[] = []
  private readonly fetch: typeof fetch
  private readonly clock: Clock

  constructor(private readonly deps: ApiClientDeps) {
    this.fetch = deps.fetch ?? ((input, init) => globalThis.fetch(input, init))
    this.clock = deps.clock ?? systemClock
  }

  get baseUrl(): string {
    return this.deps.baseUrl
  }

  endpoint<Req extends object = Record<string, unknown>, Res = unknown>(
    path: string,
    method?: string,
  ): Endpoint<Req, Res> {
    return (body, options) =>
      this.request<Res>(path, body, { ...options, method: options?.method ?? method })
  }

  /**
   * The request to `path` as this client sends it: its address and headers, the token included.
   * For a request sent from elsewhere, such as a worker that reads a large reply off the main
   * thread; `received` then hands the reply's status and headers back.
   */
  outgoing(path: string, headers: Record<string, string> = DEFAULT_OPTIONS.headers) {
    const outgoing: OutgoingRequest = { url: this.deps.baseUrl + path, headers: { ...headers } }
    for (const intercept of this.requestInterceptors) intercept(outgoing)
    return outgoing
  }

  /** A reply to an `outgoing` request, received elsewhere: the session follows it as usual. */
  received(response: Response): void {
    for (const intercept of this.responseInterceptors) intercept(response, undefined)
  }

  async request<T>(path: string, body?: unknown, options: RequestOptions = {}): Promise<T> {
    const method = (options.method ?? DEFAULT_OPTIONS.method).toUpperCase()
    const timeout = options.timeout ?? DEFAULT_OPTIONS.timeout
    const retry = options.retry ?? DEFAULT_OPTIONS.retry
    const retryDelay = options.retryDelay ?? DEFAULT_OPTIONS.retryDelay
    const headers = { ...DEFAULT_OPTIONS.headers, ...options.headers }

    let payload: BodyInit | undefined
    if (method !== 'GET') {
      if (body instanceof FormData) {
        // The browser must write the multipart type itself, with its boundary.
        for (const name of Object.keys(headers)) {
          if (name.toLowerCase() === 'content-type') delete headers[name]
        }
        payload = body
      } else {
        payload = JSON.stringify(body ?? {})
      }
    }

    const outgoing = this.outgoing(path, headers)

    for (let attempt = 0; attempt <= retry; attempt++) {
      try {
        return (await this.attempt(outgoing, method, payload, timeout, options.signal)) as T
      } catch (error) {
        const failure = error as ApiError
        const transient =
          failure.errcode === ApiErrorCode.Network || failure.errcode === ApiErrorCode.Timeout
        if (!transient || attempt === retry || options.signal) throw failure
        await new Promise<void>((resolve) => this.clock.setTimeout(resolve, retryDelay))
      }
    }
    throw new ApiError(ApiErrorCode.NoAttempt, '请求失败')
  }

  private async attempt(
    request: OutgoingRequest,
    method: string,
    payload: BodyInit | undefined,
    timeout: number,
    callerSignal: AbortSignal | undefined,
  ): Promise<unknown> {
    const controller = callerSignal ? undefined : new AbortController()
    let timedOut = false
    const timer = controller
      ? this.clock.setTimeout(() => {
          timedOut = true
          controller.abort()
        }, timeout)
      : undefined
    try {
      const response = await this.fetch(request.url, {
        method,
        headers: request.headers,
        body: payload,
        signal: callerSignal ?? controller?.signal,
      })
      const text = await response.text()
      let body: unknown
      let unreadable: Error | undefined
      try {
        body = JSON.parse(text)
      } catch (error) {
        unreadable = error as Error
      }
      // Interceptors run even for unreadable bodies: a bare 401 must still end the session.
      for (const intercept of this.responseInterceptors) body = intercept(response, body)
      if (response.status === 200) {
        if (unreadable) throw new ApiError(ApiErrorCode.Unknown, unreadable.message || '未知错误')
        return body
      }
      throw businessError(body)
    } catch (error) {
      throw toApiError(error, timedOut)
    } finally {
      if (timer !== undefined) this.clock.clearTimeout(timer)
    }
  }
}

function businessError(body: unknown): ApiError {
  const reply = (body !== null && typeof body === 'object' ? body : {}) as Record<string, unknown>
  const code = typeof reply.code === 'number' ? reply.code : ApiErrorCode.Business
  const message =
    typeof reply.message === 'string' && reply.message !== '' ? reply.message : '业务错误'
  return new ApiError(code, message)
}

function toApiError(error: unknown, timedOut: boolean): ApiError {
  if (error instanceof ApiError) return error
  if (timedOut) return new ApiError(ApiErrorCode.Timeout, '请求超时')
  // fetch reports every network-level failure (refused, unreachable, DNS, CORS) as a TypeError.
  if (error instanceof TypeError) return new ApiError(ApiErrorCode.Network, '网络连接失败，请重试')
  const message = error instanceof Error ? error.message : ''
  return new ApiError(ApiErrorCode.Unknown, message || '未知错误')
}
