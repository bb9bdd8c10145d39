import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import type { MessageApi } from 'naive-ui'
import { useUpdateFlow, type UpdateFlowDeps } from './update-flow'
import type { DownloadEvent, Update } from './updater'

const toasts: string[] = []

beforeEach(() => {
  toasts.length = 0
  const record = (kind: string) => (text: string) => toasts.push(`${kind}:${text}`)
  window.$message = {
    error: record('error'),
    success: record('success'),
    warning: record('warning'),
  } as unknown as MessageApi
})
afterEach(() => {
  delete window.$message
})

function fakeUpdate(run: (onEvent: (e: DownloadEvent) => void) => Promise<void>): Update {
  return {
    version: '0.2.0',
    currentVersion: '0.1.0',
    downloadAndInstall: vi.fn(run),
    close: vi.fn(async () => {}),
  }
}

function deps(over: Partial<UpdateFlowDeps>): UpdateFlowDeps {
  return { inShell: () => true, check: async () => null, relaunch: async () => {}, ...over }
}

describe('checking', () => {
  it.each([
    [
      'outside the shell',
      deps({ inShell: () => false }),
      false,
      'warning:当前环境不支持热更新检测',
    ],
    ['no newer build', deps({}), false, 'success:当前已是最新版本'],
    [
      'a failure',
      deps({ check: async () => Promise.reject('请求超时') }),
      false,
      'error:检查更新失败：请求超时',
    ],
  ])('%s', async (_name, d, found, toast) => {
    const flow = useUpdateFlow(d)
    expect(await flow.check()).toBe(found)
    expect(toasts).toEqual([toast])
    expect(flow.checking.value).toBe(false)
  })

  it('keeps the handle of a newer build; closing the dialog releases it', async () => {
    const update = fakeUpdate(async () => {})
    const flow = useUpdateFlow(deps({ check: async () => update }))
    expect(await flow.check()).toBe(true)
    expect(flow.update.value).toBe(update)
    await flow.release()
    expect(update.close).toHaveBeenCalledOnce()
    expect(flow.update.value).toBeNull()
  })
})

describe('downloading', () => {
  it('follows the progress events, then restarts', async () => {
    const seen: Array<[number, number, boolean]> = []
    const relaunch = vi.fn(async () => {})
    const update = fakeUpdate(async (onEvent) => {
      onEvent({ event: 'Started', data: {} })
      onEvent({ event: 'Progress', data: { chunkLength: 100 } })
      seen.push([flow.total.value, flow.downloaded.value, flow.downloading.value])
      onEvent({ event: 'Started', data: { contentLength: 300 } })
      onEvent({ event: 'Progress', data: { chunkLength: 200 } })
      onEvent({ event: 'Finished' })
      seen.push([flow.total.value, flow.downloaded.value, flow.downloading.value])
    })
    const flow = useUpdateFlow(deps({ check: async () => update, relaunch }))
    await flow.check()
    await flow.downloadAndInstall()
    expect(seen).toEqual([
      [0, 100, true],
      [300, 200, true],
    ])
    expect(relaunch).toHaveBeenCalledOnce()
    expect([flow.downloading.value, flow.total.value, flow.downloaded.value]).toEqual([false, 0, 0])
  })

  it.each([
    [
      'a refused build',
      async () => Promise.reject('更新包签名校验失败，文件可能已被篡改'),
      async () => {},
      'error:下载或安装失败：更新包签名校验失败，文件可能已被篡改',
      0,
    ],
    [
      'a failed restart',
      async () => {},
      async () => Promise.reject(new Error('restart failed: No such file')),
      'error:安装已完成，但重启失败：restart failed: No such file',
      1,
    ],
  ])('reports %s and stays usable', async (_name, run, relaunchFn, toast, restarts) => {
    const relaunch = vi.fn(relaunchFn)
    const flow = useUpdateFlow(deps({ check: async () => fakeUpdate(run), relaunch }))
    await flow.check()
    await flow.downloadAndInstall()
    expect(toasts).toEqual([toast])
    expect(relaunch).toHaveBeenCalledTimes(restarts)
    expect(flow.downloading.value).toBe(false)
    expect(flow.update.value).not.toBeNull()
  })

  it('does not start a second download while one runs', async () => {
    let finish = () => {}
    const update = fakeUpdate(() => new Promise<void>((resolve) => (finish = resolve)))
    const flow = useUpdateFlow(deps({ check: async () => update }))
    await flow.check()
    const first = flow.downloadAndInstall()
    await flow.downloadAndInstall()
    finish()
    await first
    expect(update.downloadAndInstall).toHaveBeenCalledOnce()
  })
})
