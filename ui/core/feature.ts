// What a feature folder hands to the application when it plugs in. The foundation never imports a
// feature: the application's entry collects these registrations and passes each part on.
import type { Component } from 'vue'
import type { Router, RouteRecordRaw } from 'vue-router'
import type { SessionHooks } from './session-hooks'

/** A red dot on the menu rail's entry for `link`, drawn while `shown()` is true. */
export interface RailBadge {
  link: string
  /** Read inside the rail's render, so it may read stores and stays live. */
  shown: () => boolean
}

/** Receives a socket event's payload and the frame's raw text. */
export type SocketEventHandler = (payload: unknown, raw: string) => void

/** What a feature is given when the application starts it. */
export interface FeatureContext {
  router: Router
}

/** Ends what a feature's start began. */
export type StopFeature = () => void

export interface Feature {
  /** Sections of the signed-in area: children of `/`, drawn inside the main layout. */
  routes?: RouteRecordRaw[]
  railBadges?: RailBadge[]
  sessionHooks?: SessionHooks
  /** Socket event name → handler; every subscriber of an event receives it. */
  socketEvents?: Record<string, SocketEventHandler>
  /**
   * Drawn once over the signed-in layout, whatever section is shown: the dialogs a feature opens
   * from anywhere, and the shortcuts that open them.
   */
  overlays?: Component[]
  /**
   * Runs once when the application starts, before the first view is drawn, and answers what
   * undoes it: the ports the feature provides, its page-wide watchers and subscriptions.
   */
  start?(context: FeatureContext): StopFeature
}

/** One stop for several starts: undoes them in the reverse order, once. */
export function stopAll(stops: StopFeature[]): StopFeature {
  return () =>
    stops
      .splice(0)
      .reverse()
      .forEach((stop) => stop())
}
