import { flushPromises, mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import { createMemoryHistory } from 'vue-router'
import { chatFeature } from '@/chat/feature'
import { normalizeSession } from '@/chat/model/session-record'
import { useTalkStore } from '@/chat/sessions/talk-store'
import { contactFeature } from '@/contact/feature'
import { getToken, setToken } from '@/core/auth-token'
import Avatar from '@/core/Avatar.vue'
import { createAppRouter } from '@/core/router'
import { useUserStore } from '@/core/user-store'
import MainLayout from './MainLayout.vue'
import Menu from './Menu.vue'
import { RAIL_BADGES } from './rail-badges'

const features = [chatFeature, contactFeature]

async function mountMenu(path = '/message') {
  const router = createAppRouter({
    history: createMemoryHistory(),
    layout: MainLayout,
    sections: features.flatMap((feature) => feature.routes ?? []),
  })
  await router.push(path)
  return mount(Menu, {
    attachTo: document.body,
    global: {
      plugins: [router],
      components: { ImAvatar: Avatar },
      provide: { [RAIL_BADGES]: features.flatMap((feature) => feature.railBadges ?? []) },
    },
  })
}

type Wrapper = Awaited<ReturnType<typeof mountMenu>>

const dots = (wrapper: Wrapper) =>
  wrapper.findAll('.menu-rail__item').filter((item) => item.find('.menu-rail__dot').exists())

/** Popovers and dialogs are teleported out of the rail, so look for them in the whole page. */
const page = () => document.body.textContent ?? ''

async function openMore(wrapper: Wrapper) {
  await wrapper.find('.menu-rail__footer .menu-rail__item').trigger('click')
  await flushPromises()
}

async function chooseMore(wrapper: Wrapper, label: string) {
  await openMore(wrapper)
  const item = [...document.querySelectorAll<HTMLButtonElement>('.menu-rail__more-item')]
    .filter(shown)
    .find((button) => button.textContent?.trim() === label)
  expect(item, label).toBeDefined()
  item!.click()
  await flushPromises()
}

/** A closed popover stays in the page, hidden. */
function shown(element: Element): boolean {
  for (let node: Element | null = element; node; node = node.parentElement) {
    if ((node as HTMLElement).style?.display === 'none') return false
  }
  return true
}

const moreLabels = () =>
  [...document.querySelectorAll('.menu-rail__more-item')]
    .filter(shown)
    .map((item) => item.textContent?.trim())

function pretendShell(version: string) {
  window.__QUORIL_DESKTOP__ = true
  window.__QUORIL__ = {
    invoke: vi.fn(async (command: string) => {
      if (command === 'plugin:app|version') return version
      throw new Error(`unexpected command ${command}`)
    }),
    listen: () => () => {},
  }
}

let wrapper: Wrapper | undefined

beforeEach(() => {
  localStorage.clear()
  setActivePinia(createPinia())
})

afterEach(() => {
  wrapper?.unmount()
  wrapper = undefined
  document.body.innerHTML = ''
  delete window.__QUORIL_DESKTOP__
  delete window.__QUORIL__
  window.$dialog = undefined
})

describe('menu rail', () => {
  it('shows the message dot only while something is unread, muted sessions included', async () => {
    const talk = useTalkStore()
    wrapper = await mountMenu('/example')
    expect(dots(wrapper)).toHaveLength(0)

    talk.items = [
      normalizeSession({ talk_mode: 1, to_from_id: 2, unread_num: 0 }),
      normalizeSession({ talk_mode: 2, to_from_id: 9, unread_num: 1, is_disturb: 1 }),
    ]
    await nextTick()
    expect(dots(wrapper).map((item) => item.text())).toEqual(['消息'])
  })

  it('shows the contacts dot for pending friend or group applications', async () => {
    useUserStore().isGroupApply = true
    wrapper = await mountMenu('/example')
    expect(dots(wrapper).map((item) => item.text())).toEqual(['通讯录'])
  })

  it('marks the entry whose link the current path contains, and the connection state', async () => {
    useUserStore().online = true
    setToken('t', 60)
    wrapper = await mountMenu('/contact/friend')
    const active = wrapper.findAll('.menu-rail__item--active').map((item) => item.text())
    expect(active).toEqual(['通讯录'])
    expect(wrapper.find('.menu-rail__status').text()).toBe('在线')
  })

  it.each([
    [
      { nickname: '小林', gender: 1, motto: '' },
      ['小林', '个性签名： 编辑个签，展示我的独特态度。'],
    ],
    [{ nickname: '', gender: 0, motto: '今天也要加油' }, ['未设置昵称', '个性签名：今天也要加油']],
  ])('the avatar opens the account card of %j', async (profile, texts) => {
    useUserStore().$patch(profile)
    wrapper = await mountMenu('/example')
    expect(document.querySelector('.account-card')).toBeNull()

    await wrapper.find('.menu-rail__avatar').trigger('click')
    await flushPromises()
    const card = document.querySelector('.account-card')
    expect(card).not.toBeNull()
    for (const text of texts) expect(card!.textContent).toContain(text)
    expect(card!.querySelector('.account-card__gender') !== null).toBe(profile.gender === 1)
  })
})

describe('the 更多 entry', () => {
  it.each([
    [false, ['设置', '关于', '退出登录']],
    [true, ['更新', '设置', '关于', '退出登录']],
  ])('in the shell: %s, offers %j and is active while open', async (inShell, labels) => {
    if (inShell) pretendShell('2.3.4')
    wrapper = await mountMenu('/example')
    const more = wrapper.find('.menu-rail__footer .menu-rail__item')
    expect(more.classes()).not.toContain('menu-rail__item--active')

    await openMore(wrapper)
    expect(moreLabels()).toEqual(labels)
    expect(more.classes()).toContain('menu-rail__item--active')
  })

  it('关于 closes the menu and opens the about dialog with the built-in version', async () => {
    wrapper = await mountMenu('/example')
    await chooseMore(wrapper, '关于')
    expect(moreLabels()).toEqual([])
    const about = document.querySelector('.about')
    expect(about?.textContent).toContain('QuorilIM')
    expect(about?.textContent).toContain(`版本 ${__APP_VERSION__}`)
    expect(about?.textContent).toContain('即时通讯客户端')
  })

  it('设置 opens the settings dialog on its four sections', async () => {
    wrapper = await mountMenu('/example')
    await chooseMore(wrapper, '设置')
    const dialog = document.querySelector('.settings-dialog')
    expect(dialog?.textContent).toContain('我的设置')
    const entries = [...document.querySelectorAll('.setting-modal__entry')]
    expect(entries.map((entry) => entry.textContent?.trim())).toEqual([
      '个人中心',
      '安全设置',
      '个性设置',
      '通知设置',
    ])
    expect(entries[0].classList).toContain('setting-modal__entry--active')
  })

  it('更新 opens the version dialog with the version the shell reports', async () => {
    pretendShell('2.3.4')
    wrapper = await mountMenu('/example')
    await chooseMore(wrapper, '更新')
    expect(page()).toContain('版本信息')
    expect(page()).toMatch(/当前版本\s*2\.3\.4/)
  })

  it('退出登录 asks first and signs out only on 退出', async () => {
    const warning = vi.fn()
    window.$dialog = { warning } as unknown as typeof window.$dialog
    const reload = vi.fn()
    vi.stubGlobal('location', { ...window.location, reload })
    setToken('tok', 3600)
    wrapper = await mountMenu('/message')

    await chooseMore(wrapper, '退出登录')
    expect(warning).toHaveBeenCalledOnce()
    const dialog = warning.mock.calls[0][0]
    expect(dialog).toMatchObject({
      title: '退出登录',
      content: '确定退出当前账号吗？退出后需要重新登录。',
      positiveText: '退出',
      negativeText: '取消',
    })
    expect(getToken()).toBe('tok')

    dialog.onPositiveClick()
    await flushPromises()
    expect(getToken()).toBe('')
    expect(reload).toHaveBeenCalledOnce()
  })
})
