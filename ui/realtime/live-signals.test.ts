import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { nextTick, ref } from 'vue'
import { createMemoryHistory, createRouter, type Router } from 'vue-router'
import { setToken, removeToken } from '@/core/auth-token'
import { useSettingsStore } from '@/core/settings-store'
import { NOTIFICATION_BODY, NOTIFICATION_TITLE, createNoticeShower } from './desktop-notification'
import { PRESENCE_REFRESH_MS, startPresenceRefresher } from './presence-refresher'
import { startUnreadTitle } from './unread-title'

beforeEach(() => {
  localStorage.clear()
  setActivePinia(createPinia())
})
afterEach(() => vi.useRealTimers())

describe('the unread count in the window title', () => {
  it('follows the count and gives the page its title back', async () => {
    document.title = 'Quoril IM'
    const count = ref(0)
    const stop = startUnreadTitle(() => count.value)
    expect(document.title).toBe('Quoril IM')
    count.value = 3
    await nextTick()
    expect(document.title).toBe('您有新的消息未读(3)')
    count.value = 0
    await nextTick()
    expect(document.title).toBe('Quoril IM')
    count.value = 120
    await nextTick()
    stop()
    expect(document.title).toBe('Quoril IM')
    count.value = 5
    await nextTick()
    expect(document.title).toBe('Quoril IM')
  })
})

describe('the presence refresher', () => {
  async function routerAt(path: string): Promise<Router> {
    const view = { render: () => null }
    const router = createRouter({
      history: createMemoryHistory(),
      routes: [
        { path: '/message', component: view },
        { path: '/contact', component: view },
        { path: '/auth/login', component: view },
      ],
    })
    await router.push(path)
    return router
  }

  it('refreshes all soon after start, every three minutes and when shown again', async () => {
    vi.useFakeTimers()
    setToken('t', 3600)
    const router = await routerAt('/message')
    const refresh = vi.fn()
    const stop = startPresenceRefresher(router, refresh)
    // not inside the task that started it
    expect(refresh).not.toHaveBeenCalled()
    vi.advanceTimersByTime(0)
    expect(refresh.mock.calls).toEqual([['all']])
    vi.advanceTimersByTime(PRESENCE_REFRESH_MS - 1)
    expect(refresh).toHaveBeenCalledTimes(1)
    vi.advanceTimersByTime(1)
    expect(refresh.mock.calls[1]).toEqual(['all'])

    // hidden: no refresh, no timer; shown again: all soon and the period starts over
    const settings = useSettingsStore()
    settings.isLeaveWeb = true
    await nextTick()
    vi.advanceTimersByTime(3 * PRESENCE_REFRESH_MS)
    expect(refresh).toHaveBeenCalledTimes(2)
    settings.isLeaveWeb = false
    await nextTick()
    vi.advanceTimersByTime(0)
    expect(refresh.mock.calls[2]).toEqual(['all'])

    // a navigation asks only about the unknown peers and restarts the period
    vi.advanceTimersByTime(PRESENCE_REFRESH_MS / 2)
    await router.push('/contact')
    expect(refresh).toHaveBeenCalledTimes(3)
    vi.advanceTimersByTime(0)
    expect(refresh.mock.calls[3]).toEqual(['unknown'])
    vi.advanceTimersByTime(PRESENCE_REFRESH_MS)
    expect(refresh.mock.calls[4]).toEqual(['all'])

    // signed out while the timer runs: its tick checks first
    removeToken()
    vi.advanceTimersByTime(PRESENCE_REFRESH_MS)
    expect(refresh).toHaveBeenCalledTimes(5)
    stop()
    expect(vi.getTimerCount()).toBe(0)
  })

  it('makes one refresh of the reasons that come before it ran, all when one asked for all', async () => {
    vi.useFakeTimers()
    setToken('t', 3600)
    const router = await routerAt('/message')
    const refresh = vi.fn()
    const stop = startPresenceRefresher(router, refresh)
    await router.push('/contact')
    await router.push('/message')
    vi.advanceTimersByTime(0)
    expect(refresh.mock.calls).toEqual([['all']])
    await router.push('/contact')
    await router.push('/message')
    vi.advanceTimersByTime(0)
    expect(refresh.mock.calls).toEqual([['all'], ['unknown']])
    // navigating away before it ran, to where no refresh is wanted: none runs
    await router.push('/contact')
    removeToken()
    await router.push('/auth/login')
    vi.advanceTimersByTime(0)
    expect(refresh).toHaveBeenCalledTimes(2)
    stop()
    expect(vi.getTimerCount()).toBe(0)
  })

  it('stays quiet on the sign-in pages and without a token', async () => {
    vi.useFakeTimers()
    const refresh = vi.fn()
    startPresenceRefresher(await routerAt('/message'), refresh)()
    setToken('t', 3600)
    const stop = startPresenceRefresher(await routerAt('/auth/login'), refresh)
    vi.advanceTimersByTime(PRESENCE_REFRESH_MS)
    expect(refresh).not.toHaveBeenCalled()
    stop()
  })
})

describe('the desktop notification', () => {
  function fakeNotification() {
    const made: { title: string; options: NotificationOptions; note: Notification }[] = []
    const create = (title: string, options: NotificationOptions) => {
      const note = { close: vi.fn(), onclick: null } as unknown as Notification
      made.push({ title, options, note })
      return note
    }
    return { made, create }
  }

  it('carries the fixed texts; a click closes it, brings the window up and opens the talk', () => {
    const { made, create } = fakeNotification()
    const focus = vi.fn()
    const onClick = vi.fn()
    createNoticeShower(create, () => true, focus)({ tag: '1_2', onClick })
    expect(made).toHaveLength(1)
    expect(made[0].title).toBe(NOTIFICATION_TITLE)
    expect(made[0].options).toMatchObject({
      body: NOTIFICATION_BODY,
      dir: 'auto',
      lang: 'zh-CN',
      tag: '1_2',
    })
    made[0].note.onclick!(new Event('click'))
    expect(made[0].note.close).toHaveBeenCalled()
    expect(focus).toHaveBeenCalled()
    expect(onClick).toHaveBeenCalled()
  })

  it('is not attempted without permission, and a refusal to create one is only logged', () => {
    const { made, create } = fakeNotification()
    createNoticeShower(create, () => false)({ tag: '1_2', onClick: vi.fn() })
    expect(made).toHaveLength(0)
    const error = vi.spyOn(console, 'error').mockImplementation(() => {})
    const refusing = () => {
      throw new TypeError('Illegal constructor')
    }
    expect(() =>
      createNoticeShower(refusing, () => true)({ tag: '1_2', onClick: vi.fn() }),
    ).not.toThrow()
    expect(error).toHaveBeenCalled()
    error.mockRestore()
  })
})
