import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import {
  NORMAL_CLOSE,
  SocketConnection,
  systemSocketClock,
  type SocketConnectionDeps,
  type SocketLike,
} from './socket-connection'

class FakeSocket implements SocketLike {
  readyState = 0
  onopen: SocketLike['onopen'] = null
  onmessage: SocketLike['onmessage'] = null
  onerror: SocketLike['onerror'] = null
  onclose: SocketLike['onclose'] = null
  readonly sent: string[] = []
  closedWith: unknown[] | null = null

  constructor(readonly url: string) {}

  send(data: string) {
    if (this.readyState !== 1) throw new Error('send on a socket that is not open')
    this.sent.push(data)
  }
  close(...args: unknown[]) {
    this.closedWith = args
    this.readyState = 2
  }
  // What the server and the network do:
  open() {
    this.readyState = 1
    this.onopen?.({})
  }
  receive(data: unknown) {
    this.onmessage?.({ data: typeof data === 'string' ? data : JSON.stringify(data) })
  }
  drop(code = 1006) {
    this.readyState = 3
    this.onclose?.({ code })
  }
}

let sockets: FakeSocket[]
let token: string

function setup(overrides: Partial<SocketConnectionDeps> = {}) {
  const events = { open: 0, close: 0, reload: 0 }
  const connection = new SocketConnection({
    createSocket: (url) => {
      const socket = new FakeSocket(url)
      sockets.push(socket)
      return socket
    },
    address: () => ({ url: `ws://svc/wss/default.io?token=${token}`, token }),
    reload: () => events.reload++,
    clock: systemSocketClock,
    onOpen: () => events.open++,
    onClose: () => events.close++,
    ...overrides,
  })
  return { connection, events, last: () => sockets[sockets.length - 1] }
}

/** Lets every new socket fail at once; the waits between the attempts, in seconds. */
function waitsOfFailingAttempts(attempts: number): number[] {
  const waits: number[] = []
  for (let i = 0; i < attempts; i++) {
    const before = sockets.length
    const started = Date.now()
    while (sockets.length === before) vi.advanceTimersByTime(500)
    waits.push((Date.now() - started) / 1000)
    sockets[sockets.length - 1].drop()
  }
  return waits
}

beforeEach(() => {
  vi.useFakeTimers({ now: new Date('2026-03-01T08:00:00Z') })
  sockets = []
  token = 'tok'
  vi.spyOn(console, 'info').mockImplementation(() => {})
  vi.spyOn(console, 'warn').mockImplementation(() => {})
  vi.spyOn(console, 'error').mockImplementation(() => {})
})
afterEach(() => {
  vi.useRealTimers()
})

describe('reconnection', () => {
  it('before the first open waits 2, 2.5, 3, 3, 5, 8 s, then 10 s', () => {
    const { connection } = setup()
    connection.connect()
    sockets[0].drop()
    expect(waitsOfFailingAttempts(9)).toEqual([2, 2.5, 3, 3, 5, 8, 10, 10, 10])
  })

  it('after a connection was open waits 1, 1, 3, 5 s, then 10 s', () => {
    const { connection } = setup()
    connection.connect()
    sockets[0].open()
    sockets[0].drop()
    expect(waitsOfFailingAttempts(7)).toEqual([1, 1, 3, 5, 10, 10, 10])
  })

  it('gives up after 100 scheduled attempts; a later connect opens one more socket only', () => {
    const { connection } = setup()
    connection.connect()
    sockets[0].drop()
    waitsOfFailingAttempts(100)
    expect(sockets).toHaveLength(101)
    vi.advanceTimersByTime(60_000)
    expect(sockets).toHaveLength(101)

    connection.connect()
    sockets[101].drop()
    vi.advanceTimersByTime(60_000)
    expect(sockets).toHaveLength(102)
  })

  it('a close with status 1000 ends the connection without reconnecting', () => {
    const { connection, events } = setup()
    connection.connect()
    sockets[0].open()
    sockets[0].drop(NORMAL_CLOSE)
    vi.advanceTimersByTime(120_000)
    expect(sockets).toHaveLength(1)
    expect(connection.isConnect()).toBe(false)
    expect(events.close).toBe(1)
  })

  it('connect makes no second socket while one is still connecting', () => {
    const { connection } = setup()
    connection.connect()
    connection.connect()
    expect(sockets).toHaveLength(1)
  })

  it('a socket that cannot even be created counts as a failed attempt', () => {
    let refuse = true
    const { connection } = setup({
      createSocket: (url) => {
        if (refuse) throw new SyntaxError('bad address')
        const socket = new FakeSocket(url)
        sockets.push(socket)
        return socket
      },
    })
    connection.connect()
    refuse = false
    vi.advanceTimersByTime(2000)
    expect(sockets).toHaveLength(1)
  })

  it('an attempt without a stored token reloads the page', () => {
    const { connection, events } = setup()
    connection.connect()
    sockets[0].open()
    token = ''
    sockets[0].drop()
    vi.advanceTimersByTime(1000)
    expect(events.reload).toBe(1)
    expect(sockets[1].url).toMatch(/token=$/)
  })
})

describe('frames', () => {
  function opened() {
    const context = setup()
    context.connection.connect()
    context.last().open()
    return context
  }

  it('acknowledges every frame with an ackid and delivers a repeat only after 180 s', () => {
    const { connection, last } = opened()
    const handler = vi.fn()
    connection.subscribe('im.message', handler)
    const frame = { event: 'im.message', payload: { id: 1 }, ackid: 'a-1' }

    last().receive(frame)
    vi.advanceTimersByTime(100_000)
    last().receive(frame)
    const acks = () => last().sent.filter((text) => text !== '{"event":"ping"}')
    expect(acks()).toEqual(['{"event":"ack","ackid":"a-1"}', '{"event":"ack","ackid":"a-1"}'])
    expect(handler).toHaveBeenCalledOnce()
    expect(handler).toHaveBeenCalledWith({ id: 1 }, JSON.stringify(frame))

    // 181 s after it was first remembered.
    vi.advanceTimersByTime(81_000)
    last().receive(frame)
    expect(handler).toHaveBeenCalledTimes(2)
    expect(acks()).toHaveLength(3)
  })

  it('forgets acknowledged ids once they are past the duplicate window', () => {
    const { connection, last } = opened()
    for (let n = 0; n < 50; n++) last().receive({ event: 'im.message', ackid: `old-${n}` })
    vi.advanceTimersByTime(170_000)
    last().receive({ event: 'im.message', ackid: 'recent' })
    expect(connection.rememberedAckIds).toBe(51)

    // The first heartbeat past 180 s (at 200 s) drops the old ones, not the one still inside.
    vi.advanceTimersByTime(30_000)
    expect(connection.rememberedAckIds).toBe(1)
  })

  it('hands an event to every subscriber, past one that fails, until each unsubscribes', () => {
    const { connection, last } = opened()
    const calls: string[] = []
    const unsubscribe = [
      connection.subscribe('im.message', () => {
        throw new Error('broken subscriber')
      }),
      connection.subscribe('im.message', (payload) => void calls.push(`a${String(payload)}`)),
      connection.subscribe('im.message', (payload) => void calls.push(`b${String(payload)}`)),
    ]

    last().receive({ event: 'im.message', payload: 1 })
    expect(calls).toEqual(['a1', 'b1'])
    expect(console.error).toHaveBeenCalledOnce()

    unsubscribe[1]()
    last().receive({ event: 'im.message', payload: 2 })
    expect(calls).toEqual(['a1', 'b1', 'b2'])

    unsubscribe.forEach((end) => end())
    last().receive({ event: 'im.message', payload: 3 })
    expect(calls).toEqual(['a1', 'b1', 'b2'])
    expect(console.warn).toHaveBeenCalledWith('WsSocket message event [im.message] not bound...')
  })

  it('drops frames that are not event objects and keeps the connection', () => {
    const { connection, last } = opened()
    const handler = vi.fn()
    connection.subscribe('x', handler)
    for (const bad of ['{not json', '42', 'null', '{"payload":1}']) last().receive(bad)
    last().receive({ event: 'x', payload: 2 })
    expect(handler).toHaveBeenCalledOnce()
    expect(connection.isConnect()).toBe(true)
    expect(last().closedWith).toBeNull()
  })

  it('ignores pong completely and acknowledges frames without a handler', () => {
    const { connection, last } = opened()
    const pong = vi.fn()
    connection.subscribe('pong', pong)
    last().receive({ event: 'pong', ackid: 'p' })
    last().receive({ event: 'unknown', ackid: 'u' })
    expect(pong).not.toHaveBeenCalled()
    expect(last().sent).toEqual(['{"event":"ack","ackid":"u"}'])
    expect(console.warn).toHaveBeenCalledWith('WsSocket message event [unknown] not bound...')
  })

  it('pings every 20 s while open and stops when closed', () => {
    const { last } = opened()
    const socket = last()
    vi.advanceTimersByTime(60_000)
    expect(socket.sent).toEqual(Array(3).fill('{"event":"ping"}'))
    socket.drop(NORMAL_CLOSE)
    socket.readyState = 1
    vi.advanceTimersByTime(60_000)
    expect(socket.sent).toHaveLength(3)
  })

  it('emit sends only while open', () => {
    const { connection } = setup()
    connection.connect()
    connection.emit('im.message.keyboard', { to_from_id: 2 })
    expect(sockets[0].sent).toEqual([])
    sockets[0].open()
    connection.emit('im.message.keyboard', { to_from_id: 2 })
    expect(sockets[0].sent).toEqual(['{"event":"im.message.keyboard","payload":{"to_from_id":2}}'])
  })
})

describe('token refresh and sign-out', () => {
  it('a refreshed token replaces the socket at once without reporting the old close', () => {
    const { connection, events, last } = setup()
    connection.connect()
    const old = last()
    old.open()
    token = 'new'

    connection.reconnectAfterTokenRefresh()
    expect(old.closedWith).toEqual([NORMAL_CLOSE, 'token refresh'])
    old.drop(NORMAL_CLOSE)
    expect(events.close).toBe(0)
    expect(sockets).toHaveLength(2)
    expect(last().url).toMatch(/token=new$/)

    last().open()
    expect(events.open).toBe(2)
    // Only the new socket carries the heartbeat.
    vi.advanceTimersByTime(20_000)
    expect(old.sent).toEqual([])
    expect(last().sent).toEqual(['{"event":"ping"}'])
  })

  it('a refresh cancels a pending reconnection and starts over with the first schedule', () => {
    const { connection } = setup()
    connection.connect()
    sockets[0].open()
    sockets[0].drop()
    connection.reconnectAfterTokenRefresh()
    expect(sockets).toHaveLength(2)
    vi.advanceTimersByTime(5_000)
    expect(sockets).toHaveLength(2)
    sockets[1].drop()
    vi.advanceTimersByTime(1_999)
    expect(sockets).toHaveLength(2)
    vi.advanceTimersByTime(1)
    expect(sockets).toHaveLength(3)
  })

  it('does nothing when signed out', () => {
    const { connection } = setup()
    token = ''
    connection.reconnectAfterTokenRefresh()
    expect(sockets).toHaveLength(0)
  })

  it('disconnect closes the socket, reports offline and never reconnects', () => {
    const { connection, events, last } = setup()
    connection.connect()
    const socket = last()
    socket.open()
    connection.disconnect()
    expect(socket.closedWith).toEqual([])
    expect(events.close).toBe(1)
    socket.drop(1005)
    vi.advanceTimersByTime(120_000)
    expect(sockets).toHaveLength(1)
    expect(socket.sent).toEqual([])
  })
})
