import { createPinia, setActivePinia } from 'pinia'
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { createApp } from 'vue'
import { getToken, setToken } from './auth-token'
import { persistPlugin } from './persist-plugin'
import { storage } from './storage'
import { useUserStore } from './user-store'

function freshPinia() {
  const pinia = createPinia()
  pinia.use(persistPlugin)
  // Plug-ins only take effect once the store container is installed in an application.
  createApp({}).use(pinia)
  setActivePinia(pinia)
}

/** Answers each path with the given reply, like the service would. */
function serve(replies: Record<string, { status?: number; body: unknown }>) {
  const fetchMock = vi.fn(async (input: RequestInfo | URL) => {
    const path = new URL(String(input)).pathname
    const reply = replies[path] ?? { status: 404, body: { code: 404, message: '无此接口' } }
    return new Response(JSON.stringify(reply.body), { status: reply.status ?? 200 })
  })
  vi.stubGlobal('fetch', fetchMock)
  return fetchMock
}

const setting = (overrides: Record<string, unknown> = {}) => ({
  user_info: { uid: 7, nickname: '小林', avatar: 'a.png', gender: 2, motto: '你好', is_qiye: true },
  setting: { theme_bag_img: '   ', themeBagImg: ' bg.png ', card_bag_img: 'card.png ' },
  ...overrides,
})

beforeEach(() => {
  localStorage.clear()
  freshPinia()
  window.$message = { error: vi.fn(), success: vi.fn() } as unknown as typeof window.$message
})

describe('user store', () => {
  it('loadUserSetting fills the profile, picks the first non-empty wallpaper and keeps the reply', async () => {
    serve({ '/api/v1/user/setting': { body: setting() } })
    const user = useUserStore()
    await user.loadUserSetting()

    expect(user.$state).toMatchObject({
      uid: 7,
      nickname: '小林',
      gender: 2,
      mobile: '',
      email: '',
      isQiye: true,
      themeBagImg: 'bg.png',
      cardBagImg: 'card.png',
    })
    expect(storage.get('user_info', null)).toEqual(setting())
  })

  it('a failed load shows the error and changes nothing', async () => {
    serve({ '/api/v1/user/setting': { status: 500, body: { code: 500, message: '服务繁忙' } } })
    const user = useUserStore()
    user.nickname = '旧名字'
    await user.loadUserSetting()
    expect(user.nickname).toBe('旧名字')
    expect(window.$message?.error).toHaveBeenCalledWith('服务繁忙')
  })

  it('loadSetting also loads both application flags', async () => {
    serve({
      '/api/v1/user/setting': { body: setting() },
      '/api/v1/contact-apply/unread-num': { body: { num: 2 } },
      '/api/v1/group-apply/unread-num': { body: { num: 0 } },
    })
    const user = useUserStore()
    user.isGroupApply = true
    user.loadSetting()
    await vi.waitFor(() => expect(user.isContactApply).toBe(true))
    await vi.waitFor(() => expect(user.isGroupApply).toBe(false))
  })

  it('is restored from local storage on a new page, merged over the defaults', () => {
    useUserStore().$patch({ nickname: '小林', online: true })
    freshPinia()
    expect(useUserStore().$state).toMatchObject({ nickname: '小林', online: true, uid: 0 })
  })

  it('starts from the defaults when the saved state is damaged', () => {
    localStorage.setItem('user', '{oops')
    expect(useUserStore().nickname).toBe('')
  })

  it('logoutLogin clears the token and the account, rewrites the defaults and reloads', async () => {
    const reload = vi.fn()
    vi.stubGlobal('location', { ...window.location, reload })
    setToken('tok', 3600)
    storage.set('user_info', { a: 1 })
    const user = useUserStore()
    user.$patch({ nickname: '小林', uid: 7 })

    await user.logoutLogin()

    expect(getToken()).toBe('')
    expect(localStorage.getItem('IM_USER_INFO')).toBeNull()
    expect(JSON.parse(localStorage.getItem('user')!)).toMatchObject({ nickname: '', uid: 0 })
    expect(reload).toHaveBeenCalledOnce()
  })
})
