// Resolves the theme in effect (following the OS live for "auto") and publishes it on the root
// element, where the colour palette picks it up, and to the component toolkit.
import { darkTheme, type GlobalThemeOverrides } from 'naive-ui'
import { computed, onMounted, onUnmounted, ref, watchEffect } from 'vue'
import { resolveTheme, systemPrefersDark, useSettingsStore } from './settings-store'

const lightOverrides: GlobalThemeOverrides = {
  common: {
    primaryColor: '#1890ff',
    primaryColorHover: '#1890ff',
    primaryColorPressed: '#1890ff',
    primaryColorSuppl: '#1890ff',
    bodyColor: '#ffffff',
  },
  Dialog: { borderRadius: '10px' },
}

const darkOverrides: GlobalThemeOverrides = {
  common: {
    ...lightOverrides.common,
    bodyColor: '#0a0a0a',
    modalColor: '#121212',
    popoverColor: '#121212',
  },
  Dialog: { borderRadius: '10px', color: '#121212' },
  Drawer: { color: '#121212' },
}

export function useThemeInEffect() {
  const settings = useSettingsStore()
  const osDark = ref(systemPrefersDark())
  const media =
    typeof window.matchMedia === 'function'
      ? window.matchMedia('(prefers-color-scheme: dark)')
      : null
  const onChange = (event: MediaQueryListEvent) => (osDark.value = event.matches)

  onMounted(() => media?.addEventListener('change', onChange))
  onUnmounted(() => media?.removeEventListener('change', onChange))

  const effective = computed(() => resolveTheme(settings.themeMode, osDark.value))
  watchEffect(() => {
    document.documentElement.setAttribute('theme-mode', effective.value)
    settings.currentThemeMode = effective.value
  })

  return {
    theme: computed(() => (effective.value === 'dark' ? darkTheme : null)),
    themeOverrides: computed(() => (effective.value === 'dark' ? darkOverrides : lightOverrides)),
  }
}
