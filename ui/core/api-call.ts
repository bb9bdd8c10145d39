// How views call the service: failures come back as values (and a toast), never as exceptions.
import { ApiError, ApiErrorCode } from './api-error'
import type { Endpoint, RequestOptions } from './api-client'
import { toastError, toastSuccess } from './global-services'

interface LoadingFlag {
  value: boolean
}

export interface CallOptions<Res> {
  loading?: LoadingFlag
  successText?: string
  onSuccess?: (reply: Res) => void
  /** false keeps failures silent. */
  error?: boolean
  request?: RequestOptions
}

function asApiError(error: unknown): ApiError {
  if (error instanceof ApiError) return error
  const message = error instanceof Error ? error.message : ''
  return new ApiError(ApiErrorCode.Unknown, message || '未知错误')
}

export async function callApi<Req extends object, Res>(
  endpoint: Endpoint<Req, Res>,
  body: Req,
  options: CallOptions<Res> = {},
): Promise<[ApiError, null] | [null, Res]> {
  if (options.loading) options.loading.value = true
  try {
    const reply = await endpoint(body, options.request)
    if (options.successText) toastSuccess(options.successText)
    options.onSuccess?.(reply)
    return [null, reply]
  } catch (error) {
    const failure = asApiError(error)
    if (options.error !== false) toastError(failure.message || '未知错误')
    return [failure, null]
  } finally {
    if (options.loading) options.loading.value = false
  }
}

export interface TaskOptions<T> {
  loading?: LoadingFlag
  successText?: string
  errorText?: string
  onSuccess?: (result: T) => void
  onComplete?: () => void
  onError?: (error: unknown) => void
}

/** Starts `task` and returns at once; the outcome is reported through toasts and callbacks. */
export function runTask<T>(task: () => Promise<T>, options: TaskOptions<T> = {}): void {
  if (options.loading) options.loading.value = true
  Promise.resolve()
    .then(task)
    .then(
      (result) => {
        if (options.loading) options.loading.value = false
        if (options.successText) toastSuccess(options.successText)
        options.onSuccess?.(result)
        options.onComplete?.()
      },
      (error: unknown) => {
        if (options.loading) options.loading.value = false
        const message = error instanceof Error ? error.message : ''
        toastError(options.errorText || message || '未知错误')
        console.error(error)
        options.onError?.(error)
      },
    )
}
