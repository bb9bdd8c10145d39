import { createPinia, setActivePinia } from 'pinia'
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { createMemoryHistory } from 'vue-router'
import { removeToken, setToken } from '@/core/auth-token'
import EmptyPane from '@/core/EmptyPane.vue'
import { bus } from '@/core/event-bus'
import { createAppRouter } from '@/core/router'
import { runSessionHooks } from '@/core/session-hooks'
import { TOKEN_REFRESHED_EVENT } from '@/core/session-interceptors'
import { createSocketClient } from './socket-client'
import type { SocketLike } from './socket-connection'
import { startRealtime } from './socket-owner'

interface RecordedSocket extends SocketLike {
  url: string
  closedWith: unknown[] | null
}

beforeEach(() => {
  localStorage.clear()
  setActivePinia(createPinia())
})

describe('the connection owner', () => {
  it('connects with a token on a signed-in page and at sign-in, follows refreshes, ends at sign-out', async () => {
    const sockets: RecordedSocket[] = []
    const client = createSocketClient({
      createSocket: (url) => {
        const socket: RecordedSocket = {
          url,
          closedWith: null,
          readyState: 0,
          onopen: null,
          onmessage: null,
          onerror: null,
          onclose: null,
          send: () => {},
          close: (...args: unknown[]) => void (socket.closedWith = args),
        }
        sockets.push(socket)
        return socket
      },
      reload: vi.fn(),
    })
    const router = createAppRouter({
      history: createMemoryHistory(),
      layout: EmptyPane,
      sections: [{ path: '/message', meta: { auth: true }, component: EmptyPane }],
    })
    setToken('first', 3600)
    await router.push('/message')

    const stop = startRealtime(router, client)
    expect(sockets.map((socket) => socket.url)).toEqual([
      expect.stringMatching(/\/wss\/default\.io\?token=first$/),
    ])

    setToken('second', 3600)
    bus.emit(TOKEN_REFRESHED_EVENT)
    expect(sockets[0].closedWith).toEqual([1000, 'token refresh'])
    expect(sockets[1].url).toMatch(/token=second$/)

    await runSessionHooks('signOut')
    expect(sockets[1].closedWith).toEqual([])
    removeToken()
    await router.push('/auth/login')

    setToken('third', 3600)
    await runSessionHooks('signIn')
    expect(sockets[2].url).toMatch(/token=third$/)

    // Once stopped, nothing brings the connection back.
    stop()
    expect(sockets[2].closedWith).toEqual([])
    await runSessionHooks('signIn')
    bus.emit(TOKEN_REFRESHED_EVENT)
    await router.push('/message')
    expect(sockets).toHaveLength(3)
  })
})
