import type { InjectionKey } from 'vue'
import type { RailBadge } from '@/core/feature'

/** The badges every feature registered, provided to the menu rail by the application's entry. */
export const RAIL_BADGES: InjectionKey<RailBadge[]> = Symbol('rail badges')
