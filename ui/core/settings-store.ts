import { defineStore } from 'pinia'
import { storage } from './storage'

export type ThemeMode = 'light' | 'dark' | 'auto'
export type EffectiveTheme = 'light' | 'dark'

function readThemeMode(): ThemeMode {
  const mode = storage.get<unknown>('themeMode', 'light')
  return mode === 'dark' || mode === 'auto' ? mode : 'light'
}

function readFlag(key: string, fallback: boolean): boolean {
  const value = storage.get<unknown>(key, fallback)
  return typeof value === 'boolean' ? value : fallback
}

export function systemPrefersDark(): boolean {
  return typeof window.matchMedia === 'function'
    ? window.matchMedia('(prefers-color-scheme: dark)').matches
    : false
}

export function resolveTheme(mode: ThemeMode, osDark: boolean): EffectiveTheme {
  if (mode === 'auto') return osDark ? 'dark' : 'light'
  return mode
}

export const useSettingsStore = defineStore('settings', {
  state: () => {
    const themeMode = readThemeMode()
    return {
      isPromptTone: readFlag('isPromptTone', false),
      isKeyboard: readFlag('isKeyboard', false),
      isNotify: readFlag('isNotify', true),
      themeMode,
      currentThemeMode: resolveTheme(themeMode, systemPrefersDark()),
      isLeaveWeb: false,
    }
  },
  actions: {
    setPromptTone(value: boolean) {
      this.isPromptTone = value
      storage.set('isPromptTone', value, null)
    },
    setKeyboard(value: boolean) {
      this.isKeyboard = value
      storage.set('isKeyboard', value, null)
    },
    setNotify(value: boolean) {
      this.isNotify = value
      storage.set('isNotify', value, null)
    },
    setThemeMode(mode: ThemeMode) {
      this.themeMode = mode
      storage.set('themeMode', mode, null)
    },
  },
})
