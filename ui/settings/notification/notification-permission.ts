// Whether the page may show operating-system notifications, and asking for it.
import { ref, type Ref } from 'vue'

export interface PermissionSource {
  current(): NotificationPermission | 'unsupported'
  request(): Promise<NotificationPermission>
}

export const pagePermission: PermissionSource = {
  current: () => (typeof Notification === 'undefined' ? 'unsupported' : Notification.permission),
  request: () => Notification.requestPermission(),
}

/** The permission as last read, and a request that updates it with the answer. */
export function useNotificationPermission(source: PermissionSource = pagePermission): {
  granted: Ref<boolean>
  ask: () => Promise<void>
} {
  const granted = ref(source.current() === 'granted')
  async function ask() {
    if (source.current() === 'unsupported') return
    try {
      granted.value = (await source.request()) === 'granted'
    } catch (error) {
      console.error('notification permission request failed', error)
      granted.value = source.current() === 'granted'
    }
  }
  return { granted, ask }
}
