import { createPinia, setActivePinia } from 'pinia'
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import { createMemoryHistory } from 'vue-router'
import { setToken } from '@/core/auth-token'
import EmptyPane from '@/core/EmptyPane.vue'
import { createAppRouter } from '@/core/router'
import { registerSessionHooks } from '@/core/session-hooks'
import { useSettingsStore } from '@/core/settings-store'
import { useUserStore } from '@/core/user-store'
import { startConnectionWatcher } from './connection-watcher'
import { createSocketClient, socketAddress } from './socket-client'
import type { SocketLike } from './socket-connection'

function fakeSocket(): SocketLike & { sent: string[] } {
  return {
    readyState: 0,
    onopen: null,
    onmessage: null,
    onerror: null,
    onclose: null,
    sent: [] as string[],
    send(data: string) {
      this.sent.push(data)
    },
    close() {},
  }
}

beforeEach(() => {
  localStorage.clear()
  setActivePinia(createPinia())
  window.$message = { error: vi.fn(), success: vi.fn() } as unknown as typeof window.$message
  vi.spyOn(console, 'error').mockImplementation(() => {})
})

describe('socket address', () => {
  it.each([
    ['http://127.0.0.1:9503', 'abc', 'ws://127.0.0.1:9503/wss/default.io?token=abc'],
    ['https://im.example.org', 'abc', 'wss://im.example.org/wss/default.io?token=abc'],
    [
      'https://im.example.org:8443/api',
      'a+b/c=',
      'wss://im.example.org:8443/wss/default.io?token=a%2Bb%2Fc%3D',
    ],
    ['http://127.0.0.1:9503', '', 'ws://127.0.0.1:9503/wss/default.io?token='],
  ])('%s with %j → %s', (base, token, address) => {
    expect(socketAddress(base, token)).toBe(address)
  })
})

describe('page socket client', () => {
  function client() {
    const socket = fakeSocket()
    const connection = createSocketClient({ createSocket: () => socket, reload: vi.fn() })
    setToken('tok', 3600)
    connection.connect()
    const open = () => {
      ;(socket as { readyState: number }).readyState = 1
      socket.onopen?.({})
    }
    return { connection, socket, open }
  }

  it('marks the user online on open, reloads the sessions, and offline on close', () => {
    const reload = vi.fn()
    const unregister = registerSessionHooks({ socketOpen: reload })
    const { socket, open } = client()
    const user = useUserStore()

    open()
    expect(user.online).toBe(true)
    expect(reload).toHaveBeenCalledOnce()
    socket.onclose?.({ code: 1000 })
    expect(user.online).toBe(false)
    unregister()
  })

  it('answers the service ping with a pong whose payload is null', () => {
    const { socket, open } = client()
    open()
    socket.onmessage?.({ data: '{"event":"ping"}' })
    expect(socket.sent).toEqual(['{"event":"pong","payload":null}'])
  })

  it('shows the service event_error as an error toast', () => {
    const { socket, open } = client()
    open()
    socket.onmessage?.({
      data: JSON.stringify({
        event: 'event_error',
        payload: { error_code: 400, error_message: '无法识别的事件' },
      }),
    })
    expect(window.$message!.error).toHaveBeenCalledWith('错误代码: 400 - 无法识别的事件')
  })
})

describe('connection watcher', () => {
  it('connects only on signed-in routes with the window shown and no open socket', async () => {
    const router = createAppRouter({
      history: createMemoryHistory(),
      layout: EmptyPane,
      sections: [{ path: '/message', meta: { auth: true }, component: EmptyPane }],
    })
    const socket = { connect: vi.fn(), isConnect: vi.fn(() => false) }
    const settings = useSettingsStore()
    await router.push('/auth/register')
    const stop = startConnectionWatcher(router, socket)
    expect(socket.connect).not.toHaveBeenCalled()

    setToken('tok', 3600)
    await router.push('/message')
    await nextTick()
    expect(socket.connect).toHaveBeenCalledTimes(1)

    settings.isLeaveWeb = true
    await nextTick()
    socket.isConnect.mockReturnValue(true)
    settings.isLeaveWeb = false
    await nextTick()
    expect(socket.connect).toHaveBeenCalledTimes(1)

    socket.isConnect.mockReturnValue(false)
    settings.isLeaveWeb = true
    await nextTick()
    expect(socket.connect).toHaveBeenCalledTimes(1)
    settings.isLeaveWeb = false
    await nextTick()
    expect(socket.connect).toHaveBeenCalledTimes(2)
    stop()
  })
})
