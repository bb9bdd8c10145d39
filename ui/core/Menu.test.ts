import { mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { beforeEach, describe, expect, it } from 'vitest'
import { createMemoryHistory } from 'vue-router'
import { normalizeSession } from '@/chat/session-record'
import { useTalkStore } from '@/chat/talk-store'
import { setToken } from './auth-token'
import Avatar from './Avatar.vue'
import Menu from './Menu.vue'
import { createAppRouter } from './router'
import { useUserStore } from './user-store'

async function mountMenu(path = '/message') {
  const router = createAppRouter(createMemoryHistory())
  await router.push(path)
  return mount(Menu, { global: { plugins: [router], components: { ImAvatar: Avatar } } })
}

const dots = (wrapper: Awaited<ReturnType<typeof mountMenu>>) =>
  wrapper.findAll('.menu-rail__item').filter((item) => item.find('.menu-rail__dot').exists())

beforeEach(() => {
  localStorage.clear()
  setActivePinia(createPinia())
})

describe('menu rail', () => {
  it('shows the message dot only while something is unread, muted sessions included', async () => {
    const talk = useTalkStore()
    const wrapper = await mountMenu('/example')
    expect(dots(wrapper)).toHaveLength(0)

    talk.items = [
      normalizeSession({ talk_mode: 1, to_from_id: 2, unread_num: 0 }),
      normalizeSession({ talk_mode: 2, to_from_id: 9, unread_num: 1, is_disturb: 1 }),
    ]
    await wrapper.vm.$nextTick()
    expect(dots(wrapper).map((item) => item.text())).toEqual(['消息'])
  })

  it('shows the contacts dot for pending friend or group applications', async () => {
    useUserStore().isGroupApply = true
    const wrapper = await mountMenu('/example')
    expect(dots(wrapper).map((item) => item.text())).toEqual(['通讯录'])
  })

  it('marks the entry whose link the current path contains, and the connection state', async () => {
    useUserStore().online = true
    setToken('t', 60)
    const wrapper = await mountMenu('/contact/friend')
    const active = wrapper.findAll('.menu-rail__item--active').map((item) => item.text())
    expect(active).toEqual(['通讯录'])
    expect(wrapper.find('.menu-rail__status').text()).toBe('在线')
  })
})
