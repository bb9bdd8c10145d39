// How the account settings plug into the application: the /settings routes. The settings dialog
// is opened from the menu rail (layout/).
import type { Feature } from '@/core/feature'
import { SETTINGS_SECTIONS } from './sections'

export const settingsFeature: Feature = {
  routes: [
    {
      path: '/settings',
      name: 'settings',
      redirect: '/settings/detail',
      meta: { auth: true },
      component: () => import('./SettingsLayout.vue'),
      children: SETTINGS_SECTIONS.map((section) => ({
        path: section.path,
        meta: { auth: true },
        component: section.view,
      })),
    },
  ],
}
