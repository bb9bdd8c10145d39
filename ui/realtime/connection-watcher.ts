// Brings the socket up whenever the user is in the signed-in part of the interface with the
// window shown: at start, after every navigation and when the window comes back.
import { watch } from 'vue'
import type { Router } from 'vue-router'
import { isLoggedIn } from '@/core/auth-token'
import { AUTH_PATHS } from '@/core/router'
import { useSettingsStore } from '@/core/settings-store'

interface Connectable {
  connect(): void
  isConnect(): boolean
}

export function startConnectionWatcher(router: Router, socket: Connectable): () => void {
  const settings = useSettingsStore()
  return watch(
    [() => router.currentRoute.value, () => settings.isLeaveWeb],
    ([route, hidden]) => {
      if (hidden || AUTH_PATHS.includes(route.path)) return
      if (isLoggedIn() && !socket.isConnect()) socket.connect()
    },
    { immediate: true },
  )
}
