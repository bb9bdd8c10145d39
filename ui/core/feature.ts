// What a feature folder hands to the application when it plugs in. The foundation never imports a
// feature: the application's entry collects these registrations and passes each part on.
import type { RouteRecordRaw } from 'vue-router'
import type { SessionHooks } from './session-hooks'

/** A red dot on the menu rail's entry for `link`, drawn while `shown()` is true. */
export interface RailBadge {
  link: string
  /** Read inside the rail's render, so it may read stores and stays live. */
  shown: () => boolean
}

/** Receives a socket event's payload and the frame's raw text. */
export type SocketEventHandler = (payload: unknown, raw: string) => void

export interface Feature {
  /** Sections of the signed-in area: children of `/`, drawn inside the main layout. */
  routes?: RouteRecordRaw[]
  railBadges?: RailBadge[]
  sessionHooks?: SessionHooks
  /** Socket event name → handler; every subscriber of an event receives it. */
  socketEvents?: Record<string, SocketEventHandler>
}
