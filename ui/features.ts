// The feature folders the application is made of, and how their registrations are put together:
// routes into the router, rail badges into the menu rail, session hooks into the session, socket
// handlers into the page's socket client.
import type { App } from 'vue'
import type { RouterHistory } from 'vue-router'
import { chatFeature } from './chat/feature'
import { contactFeature } from './contact/feature'
import type { Feature } from './core/feature'
import { createAppRouter } from './core/router'
import { registerSessionHooks } from './core/session-hooks'
import { RAIL_BADGES } from './layout/rail-badges'
import { noteFeature } from './note/feature'
import { pageSocket } from './realtime/socket-client'
import { settingsFeature } from './settings/feature'

export const features: Feature[] = [chatFeature, contactFeature, noteFeature, settingsFeature]

export function createFeatureRouter(history?: RouterHistory) {
  return createAppRouter({
    history,
    layout: () => import('./layout/MainLayout.vue'),
    sections: features.flatMap((feature) => feature.routes ?? []),
  })
}

/** Hands every feature's rail badges, session hooks and socket handlers over, for the page's life. */
export function installFeatures(app: App): void {
  app.provide(
    RAIL_BADGES,
    features.flatMap((feature) => feature.railBadges ?? []),
  )
  for (const { sessionHooks, socketEvents } of features) {
    if (sessionHooks) registerSessionHooks(sessionHooks)
    for (const [event, handler] of Object.entries(socketEvents ?? {})) {
      pageSocket().subscribe(event, handler)
    }
  }
}
