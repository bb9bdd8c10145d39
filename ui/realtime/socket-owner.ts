// The one owner of the page's connection: it comes up at sign-in and whenever a signed-in user is
// in the application with the window shown, follows a refreshed token, and goes down at sign-out.
import type { Router } from 'vue-router'
import { bus } from '@/core/event-bus'
import { registerSessionHooks } from '@/core/session-hooks'
import { TOKEN_REFRESHED_EVENT } from '@/core/session-interceptors'
import { startConnectionWatcher } from './connection-watcher'
import { pageSocket } from './socket-client'
import type { SocketConnection } from './socket-connection'

/** Returns the function that lets go again and closes the connection. */
export function startRealtime(router: Router, socket: SocketConnection = pageSocket()): () => void {
  const reconnect = () => socket.reconnectAfterTokenRefresh()
  bus.subscribe(TOKEN_REFRESHED_EVENT, reconnect)
  const removeHooks = registerSessionHooks({
    signIn: () => socket.connect(),
    signOut: () => socket.disconnect(),
  })
  const stopWatching = startConnectionWatcher(router, socket)
  return () => {
    stopWatching()
    removeHooks()
    bus.unsubscribe(TOKEN_REFRESHED_EVENT, reconnect)
    socket.disconnect()
  }
}
