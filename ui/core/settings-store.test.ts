import { mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent, h, nextTick } from 'vue'
import { useSettingsStore } from './settings-store'
import { useThemeInEffect } from './theme'

/** A colour-scheme query whose answer the test can flip like the OS does. */
function fakeColourScheme(dark: boolean) {
  const listeners = new Set<(event: MediaQueryListEvent) => void>()
  const query = {
    matches: dark,
    addEventListener: (_: string, listener: (event: MediaQueryListEvent) => void) =>
      listeners.add(listener),
    removeEventListener: (_: string, listener: (event: MediaQueryListEvent) => void) =>
      listeners.delete(listener),
  }
  vi.stubGlobal('matchMedia', () => query)
  return {
    listeners,
    switchTo(nowDark: boolean) {
      query.matches = nowDark
      listeners.forEach((listener) => listener({ matches: nowDark } as MediaQueryListEvent))
    },
  }
}

beforeEach(() => {
  localStorage.clear()
  setActivePinia(createPinia())
  document.documentElement.removeAttribute('theme-mode')
})

describe('settings store', () => {
  it('starts from the defaults on a fresh profile', () => {
    const settings = useSettingsStore()
    expect(settings.$state).toMatchObject({
      isPromptTone: false,
      isKeyboard: false,
      isNotify: true,
      themeMode: 'light',
      isLeaveWeb: false,
    })
  })

  it('setters store their value without expiry, and a new page reads it back', () => {
    const settings = useSettingsStore()
    settings.setNotify(false)
    settings.setThemeMode('dark')
    expect(JSON.parse(localStorage.getItem('IM_ISNOTIFY')!)).toEqual({ value: false, expire: null })

    setActivePinia(createPinia())
    expect(useSettingsStore().$state).toMatchObject({ isNotify: false, themeMode: 'dark' })
  })

  it('ignores a stored value of the wrong type', () => {
    localStorage.setItem('IM_THEMEMODE', JSON.stringify({ value: 'purple', expire: null }))
    localStorage.setItem('IM_ISNOTIFY', JSON.stringify({ value: 'no', expire: null }))
    expect(useSettingsStore().$state).toMatchObject({ themeMode: 'light', isNotify: true })
  })
})

describe('theme in effect', () => {
  const Root = defineComponent({
    setup() {
      useThemeInEffect()
      return () => h('div')
    },
  })

  it('"auto" follows the operating system live and stops when unmounted', async () => {
    const os = fakeColourScheme(false)
    const settings = useSettingsStore()
    settings.setThemeMode('auto')
    const wrapper = mount(Root)
    await nextTick()
    expect(document.documentElement.getAttribute('theme-mode')).toBe('light')

    os.switchTo(true)
    await nextTick()
    expect(document.documentElement.getAttribute('theme-mode')).toBe('dark')
    expect(settings.currentThemeMode).toBe('dark')

    wrapper.unmount()
    expect(os.listeners.size).toBe(0)
  })

  it('an explicit mode wins over the operating system', async () => {
    fakeColourScheme(true)
    useSettingsStore().setThemeMode('light')
    mount(Root)
    await nextTick()
    expect(document.documentElement.getAttribute('theme-mode')).toBe('light')
  })
})
