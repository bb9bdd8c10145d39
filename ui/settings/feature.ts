// How the account settings plug into the application.
import { RouterView } from 'vue-router'
import { emptySection } from '@/core/empty-section'
import type { Feature } from '@/core/feature'

export const settingsFeature: Feature = {
  routes: [
    {
      path: '/settings',
      name: 'settings',
      redirect: '/settings/detail',
      component: RouterView,
      children: [
        emptySection('/settings/detail', { title: '个人中心' }),
        emptySection('/settings/security', { title: '安全设置' }),
        emptySection('/settings/personalize', { title: '个性设置' }),
        emptySection('/settings/notification', { title: '通知设置' }),
      ],
    },
  ],
}
