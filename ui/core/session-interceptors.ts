// Interceptors that tie the API client to the sign-in state: the bearer header, the prompt on an
// expired sign-in, and tokens the service refreshes in its reply headers.
import type { Clock, OutgoingRequest, RequestInterceptor, ResponseInterceptor } from './api-client'
import { getToken, isLoggedIn, removeToken, setToken } from './auth-token'
import { bus } from './event-bus'

export const TOKEN_REFRESHED_EVENT = 'im:token-refreshed'
const PROMPT_INTERVAL_MS = 5000
const FALLBACK_REFRESH_LIFETIME_S = 7200

export const authorizationHeader: RequestInterceptor = (request: OutgoingRequest) => {
  const token = getToken()
  if (token) request.headers.Authorization = `Bearer ${token}`
}

export function openExpiredLoginDialog(): void {
  const goLogin = () => window.location.assign('/auth/login')
  if (!window.$dialog) {
    if (window.confirm('登录已过期，请重新登录')) goLogin()
    return
  }
  window.$dialog.create({
    type: 'warning',
    title: '登录提示',
    content: '登录已过期，请重新登录',
    style: { width: '500px' },
    positiveText: '立即登录',
    negativeText: '取消',
    maskClosable: false,
    onPositiveClick: goLogin,
  })
}

export function createSessionInterceptor(
  clock: Clock,
  openPrompt: () => void = openExpiredLoginDialog,
): ResponseInterceptor {
  let lastPromptAt = Number.NEGATIVE_INFINITY

  return (response, body) => {
    if (response.status === 401) {
      const now = clock.now()
      if (now - lastPromptAt >= PROMPT_INTERVAL_MS) {
        lastPromptAt = now
        removeToken()
        openPrompt()
      }
      return body
    }
    // A reply that lands after sign-out must not sign the user back in.
    if (response.status === 200 && isLoggedIn()) {
      const token = (response.headers.get('Refresh-Access-Token') ?? '').trim()
      if (token !== '') {
        const lifetime = Number.parseInt(
          response.headers.get('Refresh-Access-Expires-At') ?? '',
          10,
        )
        setToken(
          token,
          Number.isFinite(lifetime) && lifetime > 0 ? lifetime : FALLBACK_REFRESH_LIFETIME_S,
        )
        bus.emit(TOKEN_REFRESHED_EVENT)
      }
    }
    return body
  }
}
