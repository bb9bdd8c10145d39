import type { Component, InjectionKey } from 'vue'

/** What every feature draws over the signed-in layout, provided by the application's entry. */
export const LAYOUT_OVERLAYS: InjectionKey<Component[]> = Symbol('layout overlays')
