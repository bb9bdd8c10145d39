import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { createMemoryHistory } from 'vue-router'
import { setToken } from './auth-token'
import EmptyPane from './EmptyPane.vue'
import { createAppRouter } from './router'
import { useSettingsStore } from './settings-store'
import { startVisibilityWatcher } from './visibility-watcher'

let visibility: DocumentVisibilityState = 'visible'
let stop = () => {}

function setVisibility(state: DocumentVisibilityState) {
  visibility = state
  document.dispatchEvent(new Event('visibilitychange'))
}

async function watchOn(path: string) {
  const router = createAppRouter({
    history: createMemoryHistory(),
    layout: EmptyPane,
    sections: [{ path: '/message', meta: { auth: true }, component: EmptyPane }],
  })
  await router.push(path)
  stop = startVisibilityWatcher(router)
  return router
}

beforeEach(() => {
  vi.useFakeTimers()
  localStorage.clear()
  setActivePinia(createPinia())
  vi.spyOn(document, 'visibilityState', 'get').mockImplementation(() => visibility)
  window.$dialog = { info: vi.fn() } as unknown as typeof window.$dialog
})
afterEach(() => {
  stop()
  vi.useRealTimers()
})

describe('page-visibility watcher', () => {
  it('tracks whether the page is hidden', async () => {
    setToken('t', 60)
    await watchOn('/message')
    setVisibility('hidden')
    expect(useSettingsStore().isLeaveWeb).toBe(true)
    setVisibility('visible')
    expect(useSettingsStore().isLeaveWeb).toBe(false)
    expect(window.$dialog?.info).not.toHaveBeenCalled()
  })

  it('on return after the token expired, prompts once and then leads to sign-in', async () => {
    setToken('t', 60)
    const router = await watchOn('/message')
    vi.advanceTimersByTime(61_000)

    setVisibility('hidden')
    setVisibility('visible')
    setVisibility('hidden')
    setVisibility('visible')
    const info = vi.mocked(window.$dialog!.info)
    expect(info).toHaveBeenCalledOnce()
    const options = info.mock.calls[0][0]
    expect(options).toMatchObject({
      title: '友情提示',
      content: '当前登录已失效，请重新登录？',
      positiveText: '立即登录?',
      maskClosable: false,
    })

    await (options.onPositiveClick as () => Promise<void>)()
    expect(router.currentRoute.value.path).toBe('/auth/login')
  })

  it('does not prompt on the sign-in pages', async () => {
    await watchOn('/auth/login')
    setVisibility('hidden')
    setVisibility('visible')
    expect(window.$dialog?.info).not.toHaveBeenCalled()
  })
})
