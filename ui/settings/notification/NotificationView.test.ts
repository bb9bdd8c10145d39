import { flushPromises, mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { useSettingsStore } from '@/core/settings-store'
import NotificationView from './NotificationView.vue'

const HINT = '当前未获得浏览器通知权限'

/** A page Notification interface whose user answers `answer` when asked. */
function stubPermission(initial: NotificationPermission, answer: NotificationPermission) {
  const page = {
    permission: initial,
    requestPermission: vi.fn(async () => (page.permission = answer)),
  }
  vi.stubGlobal('Notification', page)
  return page
}

const notifySwitch = (wrapper: ReturnType<typeof mount>) => wrapper.find('[aria-label="消息通知"]')

beforeEach(() => {
  localStorage.clear()
  setActivePinia(createPinia())
})

describe('notification settings', () => {
  it('keeps the hint while permission is refused and drops it once granted', async () => {
    const page = stubPermission('default', 'denied')
    const wrapper = mount(NotificationView)
    expect(wrapper.text()).toContain('消息通知：已开启')
    expect(wrapper.text()).toContain(HINT)

    await wrapper.find('.settings-rows__desc button').trigger('click')
    await flushPromises()
    expect(page.requestPermission).toHaveBeenCalledTimes(1)
    expect(wrapper.text()).toContain(HINT)

    page.requestPermission.mockImplementationOnce(async () => (page.permission = 'granted'))
    await wrapper.find('.settings-rows__desc button').trigger('click')
    await flushPromises()
    expect(wrapper.text()).not.toContain(HINT)
  })

  it('switching notifications off asks nothing and hides the hint; on again asks', async () => {
    const page = stubPermission('default', 'denied')
    const wrapper = mount(NotificationView)
    await notifySwitch(wrapper).trigger('click')
    await flushPromises()
    expect(useSettingsStore().isNotify).toBe(false)
    expect(localStorage.getItem('IM_ISNOTIFY')).toContain('false')
    expect(wrapper.text()).toContain('消息通知：已关闭')
    expect(wrapper.text()).not.toContain(HINT)
    expect(page.requestPermission).not.toHaveBeenCalled()

    await notifySwitch(wrapper).trigger('click')
    await flushPromises()
    expect(page.requestPermission).toHaveBeenCalledTimes(1)
    expect(wrapper.text()).toContain(HINT)
  })
})
