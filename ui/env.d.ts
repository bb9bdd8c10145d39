/// <reference types="vite/client" />

interface ImportMetaEnv {
  readonly VITE_API_BASE_URL?: string
  readonly VITE_RSA_PUBLIC_KEY?: string
  readonly VITE_RELEASE_HOST_URL?: string
  readonly VITE_EMOTICON_BASE_URL?: string
  /** "true" offers comments on notes */
  readonly VITE_NOTE_COMMENTS_ENABLED?: string
  /** "true" only in end-to-end test builds: calls use the stand-in room (rtc/stand-in-room.ts) */
  readonly VITE_RTC_STAND_IN?: string
}

interface ImportMeta {
  readonly env: ImportMetaEnv
}

declare module '*.vue' {
  import type { DefineComponent } from 'vue'
  const component: DefineComponent<object, object, unknown>
  export default component
}

/** The interface's own version, from package.json at build time. */
declare const __APP_VERSION__: string
