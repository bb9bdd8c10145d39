// Notices, when the user comes back to the window, that the sign-in was lost meanwhile.
import type { Router } from 'vue-router'
import { isLoggedIn } from './auth-token'
import { AUTH_PATHS } from './router'
import { useSettingsStore } from './settings-store'

export function startVisibilityWatcher(router: Router): () => void {
  const settings = useSettingsStore()
  let promptOpen = false

  const onChange = () => {
    const hidden = document.visibilityState === 'hidden'
    settings.isLeaveWeb = hidden
    if (hidden || promptOpen || isLoggedIn()) return
    if (AUTH_PATHS.includes(router.currentRoute.value.path)) return
    if (!window.$dialog) return
    promptOpen = true
    window.$dialog.info({
      title: '友情提示',
      content: '当前登录已失效，请重新登录？',
      positiveText: '立即登录?',
      closable: false,
      closeOnEsc: false,
      maskClosable: false,
      onPositiveClick: async () => {
        promptOpen = false
        await router.push('/auth/login')
      },
    })
  }

  document.addEventListener('visibilitychange', onChange)
  return () => document.removeEventListener('visibilitychange', onChange)
}
