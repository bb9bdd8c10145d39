// Deployment values: the runtime file /settings.js (served by the service or the desktop shell)
// wins over the values baked in at build time, so one build serves every deployment.

export interface RuntimeSettings {
  apiBaseUrl: string
  rsaPublicKey: string
  releaseHostUrl: string
  emoticonBaseUrl: string
}

declare global {
  interface Window {
    __QUORIL_SETTINGS__?: Partial<RuntimeSettings>
  }
}

const DEFAULT_API_BASE_URL = 'http://127.0.0.1:9503'

function pick(runtime: unknown, buildTime: string | undefined, fallback = ''): string {
  if (typeof runtime === 'string' && runtime.trim() !== '') return runtime.trim()
  if (buildTime && buildTime.trim() !== '') return buildTime.trim()
  return fallback
}

export function readSettings(): RuntimeSettings {
  const runtime = (typeof window !== 'undefined' && window.__QUORIL_SETTINGS__) || {}
  const env = import.meta.env
  const apiBaseUrl = pick(runtime.apiBaseUrl, env.VITE_API_BASE_URL, DEFAULT_API_BASE_URL).replace(
    /\/+$/,
    '',
  )
  return {
    apiBaseUrl,
    rsaPublicKey: pick(runtime.rsaPublicKey, env.VITE_RSA_PUBLIC_KEY),
    releaseHostUrl: pick(runtime.releaseHostUrl, env.VITE_RELEASE_HOST_URL).replace(/\/+$/, ''),
    // The reference service draws the system emoticon pictures and serves them here.
    emoticonBaseUrl: pick(
      runtime.emoticonBaseUrl,
      env.VITE_EMOTICON_BASE_URL,
      `${apiBaseUrl}/emoticons`,
    ),
  }
}

export const settings: RuntimeSettings = readSettings()
