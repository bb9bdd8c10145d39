import { beforeEach, describe, expect, it, vi } from 'vitest'
import { callApi, runTask } from './api-call'
import { ApiError } from './api-error'

let toast: { error: ReturnType<typeof vi.fn>; success: ReturnType<typeof vi.fn> }

beforeEach(() => {
  toast = { error: vi.fn(), success: vi.fn() }
  window.$message = toast as unknown as typeof window.$message
})

describe('callApi', () => {
  it('returns [null, reply], toggles loading and reports success', async () => {
    const loading = { value: false }
    const onSuccess = vi.fn()
    const endpoint = vi.fn(async () => {
      expect(loading.value).toBe(true)
      return { id: 1 }
    })
    const result = await callApi(endpoint, { a: 1 }, { loading, successText: '已保存', onSuccess })

    expect(result).toEqual([null, { id: 1 }])
    expect(loading.value).toBe(false)
    expect(toast.success).toHaveBeenCalledWith('已保存')
    expect(onSuccess).toHaveBeenCalledWith({ id: 1 })
  })

  it.each([
    ['an ApiError', new ApiError(10010, '好友不存在'), '好友不存在'],
    ['a foreign failure without message', new Error(''), '未知错误'],
  ])('returns [error, null] for %s and toasts its text', async (_name, thrown, text) => {
    const [err, reply] = await callApi(async () => Promise.reject(thrown), {})
    expect(err).toBeInstanceOf(ApiError)
    expect(reply).toBeNull()
    expect(toast.error).toHaveBeenCalledWith(text)
  })

  it('stays silent with error false', async () => {
    const [err] = await callApi(
      async () => Promise.reject(new ApiError(-1, 'x')),
      {},
      {
        error: false,
      },
    )
    expect(err?.errcode).toBe(-1)
    expect(toast.error).not.toHaveBeenCalled()
  })

  it('falls back to an alert before the toast service exists', async () => {
    window.$message = undefined
    const alert = vi.fn()
    vi.stubGlobal('alert', alert)
    await callApi(async () => Promise.reject(new ApiError(-2, '请求超时')), {})
    expect(alert).toHaveBeenCalledWith('请求超时')
  })
})

describe('runTask', () => {
  it('returns at once, then reports success in order', async () => {
    const order: string[] = []
    const loading = { value: false }
    runTask(async () => 5, {
      loading,
      successText: '完成',
      onSuccess: (n) => order.push(`success:${n}`),
      onComplete: () => order.push('complete'),
    })
    expect(loading.value).toBe(true)
    expect(order).toEqual([])
    await vi.waitFor(() => expect(order).toEqual(['success:5', 'complete']))
    expect(loading.value).toBe(false)
    expect(toast.success).toHaveBeenCalledWith('完成')
  })

  it('on failure toasts errorText, logs and calls onError but not onComplete', async () => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {})
    const onError = vi.fn()
    const onComplete = vi.fn()
    const failure = new ApiError(500, '服务繁忙')
    runTask(async () => Promise.reject(failure), { errorText: '加载失败', onError, onComplete })
    await vi.waitFor(() => expect(onError).toHaveBeenCalledWith(failure))
    expect(toast.error).toHaveBeenCalledWith('加载失败')
    expect(logged).toHaveBeenCalled()
    expect(onComplete).not.toHaveBeenCalled()
  })
})
