// Types of the components and directives registered globally in main.ts, for templates.
import type Avatar from './core/Avatar.vue'

declare module 'vue' {
  export interface GlobalComponents {
    ImAvatar: typeof Avatar
  }
}

export {}
