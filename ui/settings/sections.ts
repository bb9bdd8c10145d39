// The four sections of the settings, shared by the route layout and the settings dialog, and the
// switch with which a section inside the dialog selects another.
import { Lock, Platte, Remind, User } from '@icon-park/vue-next'
import { inject, type Component, type InjectionKey } from 'vue'
import { useRouter } from 'vue-router'

export interface SettingsSection {
  label: string
  path: string
  icon: Component
  view: () => Promise<Component>
}

export const SETTINGS_SECTIONS: SettingsSection[] = [
  {
    label: '个人中心',
    path: '/settings/detail',
    icon: User,
    view: () => import('./profile/ProfileView.vue'),
  },
  {
    label: '安全设置',
    path: '/settings/security',
    icon: Lock,
    view: () => import('./security/SecurityView.vue'),
  },
  {
    label: '个性设置',
    path: '/settings/personalize',
    icon: Platte,
    view: () => import('./personalize/PersonalizeView.vue'),
  },
  {
    label: '通知设置',
    path: '/settings/notification',
    icon: Remind,
    view: () => import('./notification/NotificationView.vue'),
  },
]

/** Provided by the settings dialog: selects the section of the given route. */
export const SETTINGS_MODAL_SWITCH: InjectionKey<(path: string) => void> =
  Symbol('settingsModalSwitch')

/** Inside the dialog, switches its section; on the routes, navigates to the section's route. */
export function useSectionSwitch(): (path: string) => void {
  const router = useRouter()
  return inject(SETTINGS_MODAL_SWITCH, (path: string) => void router.push(path))
}
