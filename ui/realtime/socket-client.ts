// The page's socket client: the connection bound to the stored token, the user store's online
// flag, the session's socket-open moment and the connection-level events.
import { getToken } from '@/core/auth-token'
import { toastError } from '@/core/global-services'
import { runSessionHooks } from '@/core/session-hooks'
import { settings } from '@/core/settings'
import { useUserStore } from '@/core/user-store'
import { SocketConnection, type SocketConnectionDeps } from './socket-connection'

export const SOCKET_PATH = '/wss/default.io'

/** Same host and port as the service; a secure socket exactly when the service is https. */
export function socketAddress(baseUrl: string, token: string): string {
  const url = new URL(baseUrl)
  const scheme = url.protocol === 'https:' ? 'wss:' : 'ws:'
  return `${scheme}//${url.host}${SOCKET_PATH}?token=${encodeURIComponent(token)}`
}

function errorText(payload: unknown): string {
  const body = (payload !== null && typeof payload === 'object' ? payload : {}) as Record<
    string,
    unknown
  >
  return `错误代码: ${String(body.error_code ?? '')} - ${String(body.error_message ?? '')}`
}

export function createSocketClient(deps: Partial<SocketConnectionDeps> = {}): SocketConnection {
  const connection = new SocketConnection({
    createSocket: (url) => new WebSocket(url),
    address: () => {
      const token = getToken()
      return { url: socketAddress(settings.apiBaseUrl, token), token }
    },
    reload: () => window.location.reload(),
    onOpen: () => {
      useUserStore().updateSocketStatus(true)
      void runSessionHooks('socketOpen')
    },
    onClose: () => useUserStore().updateSocketStatus(false),
    ...deps,
  })
  connection.subscribe('ping', () => connection.emit('pong', null))
  connection.subscribe('connect', () => {})
  connection.subscribe('event_error', (payload) => {
    const text = errorText(payload)
    console.error(text)
    toastError(text)
  })
  return connection
}

let client: SocketConnection | undefined

/**
 * The page's one socket client, created on first use. Anyone may subscribe to its events or emit
 * through it; only the owner (socket-owner.ts) connects and disconnects it.
 */
export function pageSocket(): SocketConnection {
  client ??= createSocketClient()
  return client
}
