// Keeps the online dots of the session list fresh while the user is in the signed-in part with
// the window shown: every three minutes and whenever the window comes back, all of them; after a
// navigation, only the peers whose presence is not known yet (the realtime presence events keep
// the known ones current in between). A refresh never runs inside the task that navigates or
// draws: it starts in a task of its own, so opening a view is not held up by its requests.
import { watch } from 'vue'
import type { Router } from 'vue-router'
import { isLoggedIn } from '@/core/auth-token'
import { AUTH_PATHS } from '@/core/router'
import { useSettingsStore } from '@/core/settings-store'

export const PRESENCE_REFRESH_MS = 180_000

/** Which peers a refresh asks about. */
export type PresenceRefresh = 'all' | 'unknown'

export function startPresenceRefresher(
  router: Router,
  refresh: (which: PresenceRefresh) => void,
): () => void {
  const settings = useSettingsStore()
  let timer: ReturnType<typeof setInterval> | undefined
  let soon: { handle: ReturnType<typeof setTimeout>; which: PresenceRefresh } | undefined
  const wanted = () =>
    !settings.isLeaveWeb && !AUTH_PATHS.includes(router.currentRoute.value.path) && isLoggedIn()
  const stopTimers = () => {
    if (timer !== undefined) clearInterval(timer)
    if (soon) clearTimeout(soon.handle)
    timer = undefined
    soon = undefined
  }
  const refreshSoon = (which: PresenceRefresh) => {
    // Two reasons before it ran: one refresh, of all when either asked for all.
    const merged = soon?.which === 'all' ? 'all' : which
    if (soon) clearTimeout(soon.handle)
    soon = {
      which: merged,
      handle: setTimeout(() => {
        soon = undefined
        if (wanted()) refresh(merged)
      }),
    }
  }
  const stopWatch = watch(
    [() => router.currentRoute.value, () => settings.isLeaveWeb],
    (_now, before) => {
      const pending = soon?.which
      stopTimers()
      if (!wanted()) return
      const navigated = before !== undefined && before[1] === settings.isLeaveWeb
      refreshSoon(navigated && pending !== 'all' ? 'unknown' : 'all')
      timer = setInterval(() => {
        if (wanted()) refresh('all')
      }, PRESENCE_REFRESH_MS)
    },
    { immediate: true },
  )
  return () => {
    stopWatch()
    stopTimers()
  }
}
