// Keeps the online dots of the session list fresh: at once whenever the user is in the signed-in
// part with the window shown (start, every navigation, the window coming back) and every three
// minutes while that lasts.
import { watch } from 'vue'
import type { Router } from 'vue-router'
import { isLoggedIn } from '@/core/auth-token'
import { AUTH_PATHS } from '@/core/router'
import { useSettingsStore } from '@/core/settings-store'

export const PRESENCE_REFRESH_MS = 180_000

export function startPresenceRefresher(router: Router, refresh: () => void): () => void {
  const settings = useSettingsStore()
  let timer: ReturnType<typeof setInterval> | undefined
  const wanted = () =>
    !settings.isLeaveWeb && !AUTH_PATHS.includes(router.currentRoute.value.path) && isLoggedIn()
  const stopTimer = () => {
    if (timer !== undefined) clearInterval(timer)
    timer = undefined
  }
  const stopWatch = watch(
    [() => router.currentRoute.value, () => settings.isLeaveWeb],
    () => {
      stopTimer()
      if (!wanted()) return
      refresh()
      timer = setInterval(() => {
        if (wanted()) refresh()
      }, PRESENCE_REFRESH_MS)
    },
    { immediate: true },
  )
  return () => {
    stopWatch()
    stopTimer()
  }
}
