// The one realtime connection of a page: heartbeat, acknowledgements with duplicate suppression,
// reconnection with a growing wait, and dispatch of frames to their subscribers by event name.
// Transport, timers and page reload come in as dependencies so every path is testable with fake
// time.
import type { Clock } from '@/core/api-client'
import type { SocketEventHandler } from '@/core/feature'
import { DedupWindow } from './dedup-window'
import { EventDispatch } from './event-dispatch'

export const HEARTBEAT_MS = 20_000
export const FIRST_SCHEDULE_MS = [2000, 2500, 3000, 3000, 5000, 8000]
export const AFTER_OPEN_SCHEDULE_MS = [1000, 1000, 3000, 5000, 10000]
export const LATE_WAIT_MS = 10_000
export const ATTEMPT_BUDGET = 100
export const DEDUP_CAPACITY = 10_000
export const DEDUP_TTL_MS = 180_000
/** The one close status that means "do not come back". */
export const NORMAL_CLOSE = 1000

const OPEN = 1
const PING_FRAME = '{"event":"ping"}'

// Method-style signature: parameters compare both ways, so the browser's handlers, which take
// the full event classes, fit the narrow events a test socket produces.
type Reaction<E> = { reaction(event: E): void }['reaction']

/** The part of the browser's WebSocket this client uses. */
export interface SocketLike {
  readonly readyState: number
  onopen: Reaction<unknown> | null
  onmessage: Reaction<{ data: unknown }> | null
  onerror: Reaction<unknown> | null
  onclose: Reaction<{ code: number }> | null
  send(data: string): void
  close(code?: number, reason?: string): void
}

export interface SocketClock extends Clock {
  setInterval(callback: () => void, ms: number): unknown
  clearInterval(handle: unknown): void
}

export const systemSocketClock: SocketClock = {
  now: () => Date.now(),
  setTimeout: (callback, ms) => globalThis.setTimeout(callback, ms),
  clearTimeout: (handle) => globalThis.clearTimeout(handle as ReturnType<typeof setTimeout>),
  setInterval: (callback, ms) => globalThis.setInterval(callback, ms),
  clearInterval: (handle) => globalThis.clearInterval(handle as ReturnType<typeof setInterval>),
}

export interface SocketConnectionDeps {
  createSocket: (url: string) => SocketLike
  /** The address with the token stored right now; `token` empty when signed out. */
  address: () => { url: string; token: string }
  reload: () => void
  clock?: SocketClock
  onOpen?: () => void
  onClose?: () => void
  onError?: () => void
}

interface Frame {
  event: string
  payload?: unknown
  ackid?: unknown
}

function parseFrame(text: string): Frame | null {
  let value: unknown
  try {
    value = JSON.parse(text)
  } catch {
    return null
  }
  if (value === null || typeof value !== 'object') return null
  const frame = value as Record<string, unknown>
  return typeof frame.event === 'string' ? (frame as unknown as Frame) : null
}

export class SocketConnection {
  private socket: SocketLike | null = null
  private heartbeat: unknown = undefined
  private reconnectTimer: unknown = undefined
  private locked = false
  private schedule = [...FIRST_SCHEDULE_MS]
  private attemptsLeft = ATTEMPT_BUDGET
  private readonly events = new EventDispatch()
  private readonly seen: DedupWindow
  private readonly clock: SocketClock

  constructor(private readonly deps: SocketConnectionDeps) {
    this.clock = deps.clock ?? systemSocketClock
    this.seen = new DedupWindow(DEDUP_CAPACITY, DEDUP_TTL_MS, () => this.clock.now())
  }

  /** Every subscriber of an event receives it; returns the function that unsubscribes. */
  subscribe(event: string, handler: SocketEventHandler): () => void {
    return this.events.subscribe(event, handler)
  }

  /** Acknowledged frame ids still remembered to drop their repeats. */
  get rememberedAckIds(): number {
    return this.seen.size
  }

  isConnect(): boolean {
    return this.socket?.readyState === OPEN
  }

  /** Opens a connection unless one exists (a socket still connecting counts). */
  connect(): void {
    if (this.socket) return
    let socket: SocketLike
    try {
      const { url, token } = this.deps.address()
      // Signed out meanwhile: the reloaded page lands on sign-in through the route guard.
      if (token === '') this.deps.reload()
      socket = this.deps.createSocket(url)
    } catch (error) {
      // A malformed address: counts as a failed attempt rather than ending reconnection.
      console.error('WsSocket could not open a connection', error)
      this.locked = false
      this.reconnect()
      return
    }
    this.socket = socket
    socket.onopen = () => this.handleOpen()
    socket.onmessage = (event) => this.handleMessage(event.data)
    socket.onerror = () => this.deps.onError?.()
    socket.onclose = (event) => this.handleClose(event.code)
  }

  /** Ends the connection for good, as at sign-out: no reconnection follows. */
  disconnect(): void {
    this.cancelReconnect()
    this.stopHeartbeat()
    const socket = this.detachSocket()
    if (!socket) return
    this.deps.onClose?.()
    try {
      socket.close()
    } catch {
      // Already closing: nothing left to end.
    }
  }

  emit(event: string, payload?: unknown): void {
    if (!this.socket || !this.isConnect()) {
      console.error(`WsSocket emit [${event}] dropped: the connection is not open`)
      return
    }
    this.socket.send(JSON.stringify({ event, payload }))
  }

  /** A new token: the old connection carries the old one, so replace it at once. */
  reconnectAfterTokenRefresh(): void {
    if (this.deps.address().token === '') return
    this.cancelReconnect()
    this.stopHeartbeat()
    const old = this.detachSocket()
    try {
      old?.close(NORMAL_CLOSE, 'token refresh')
    } catch {
      // The old socket is already unreachable; the new one does not depend on it.
    }
    this.locked = false
    this.attemptsLeft = ATTEMPT_BUDGET
    this.schedule = [...FIRST_SCHEDULE_MS]
    this.connect()
  }

  private handleOpen(): void {
    this.deps.onOpen?.()
    this.schedule = [...AFTER_OPEN_SCHEDULE_MS]
    this.locked = false
    this.attemptsLeft = ATTEMPT_BUDGET
    this.stopHeartbeat()
    this.heartbeat = this.clock.setInterval(() => {
      if (this.isConnect()) this.socket?.send(PING_FRAME)
      // Ids past the duplicate window would otherwise count as remembered until new ones push
      // them out.
      this.seen.purgeStale()
    }, HEARTBEAT_MS)
  }

  private handleClose(code: number): void {
    this.deps.onClose?.()
    this.detachSocket()
    this.stopHeartbeat()
    this.locked = false
    if (code !== NORMAL_CLOSE) this.reconnect()
  }

  private reconnect(): void {
    if (this.locked || this.attemptsLeft <= 0) return
    this.locked = true
    this.attemptsLeft -= 1
    const wait = this.schedule.shift() ?? LATE_WAIT_MS
    this.reconnectTimer = this.clock.setTimeout(() => {
      this.reconnectTimer = undefined
      console.info(`WsSocket reconnecting (${ATTEMPT_BUDGET - this.attemptsLeft})`)
      this.connect()
    }, wait)
  }

  private handleMessage(data: unknown): void {
    const raw = typeof data === 'string' ? data : ''
    const frame = parseFrame(raw)
    if (!frame) {
      console.error('WsSocket dropped a frame that is not an event object', data)
      return
    }
    if (frame.event === 'pong') return
    if (frame.ackid !== undefined && frame.ackid !== null) {
      const ackid = String(frame.ackid)
      this.socket?.send(JSON.stringify({ event: 'ack', ackid }))
      if (this.seen.seenBefore(ackid)) return
    }
    if (!this.events.dispatch(frame.event, frame.payload, raw)) {
      console.warn(`WsSocket message event [${frame.event}] not bound...`)
    }
  }

  private detachSocket(): SocketLike | null {
    const socket = this.socket
    this.socket = null
    if (socket) {
      socket.onopen = null
      socket.onmessage = null
      socket.onerror = null
      socket.onclose = null
    }
    return socket
  }

  private stopHeartbeat(): void {
    if (this.heartbeat !== undefined) this.clock.clearInterval(this.heartbeat)
    this.heartbeat = undefined
  }

  private cancelReconnect(): void {
    if (this.reconnectTimer !== undefined) this.clock.clearTimeout(this.reconnectTimer)
    this.reconnectTimer = undefined
    this.locked = false
  }
}
