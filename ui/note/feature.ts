// How the notes library plugs into the application: its page, and the links to shared notes,
// which open in place wherever they are clicked.
import type { Feature } from '@/core/feature'
import { routeLinksInApp } from '@/desktop/link-handler'
import { noteLinkRoute } from './link-target'
import { appOrigins } from './share-note'

export const noteFeature: Feature = {
  routes: [
    {
      path: '/note',
      name: 'note',
      meta: { auth: true },
      component: () => import('./NotePage.vue'),
    },
  ],
  start: () => routeLinksInApp((url) => noteLinkRoute(url, appOrigins())),
}
