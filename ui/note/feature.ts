// How the notes library plugs into the application.
import type { Feature } from '@/core/feature'

export const noteFeature: Feature = {
  routes: [
    {
      path: '/note',
      name: 'note',
      meta: { auth: true },
      component: () => import('./NotePage.vue'),
    },
  ],
}
