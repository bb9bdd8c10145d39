import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import type { RtcCallRecordRequest, RtcTokenRequest } from './api'
import { CallController, type CallInputs } from './call-controller'
import { normaliseServerUrl } from './call-rules'
import { FakeRoom } from './fake-room.test-support'

const flush = () => vi.advanceTimersByTimeAsync(0)

function harness(inputs: Partial<CallInputs> = {}, rooms: FakeRoom[] = [new FakeRoom()]) {
  const call: CallInputs = {
    talkMode: 1,
    targetId: 7,
    media: 'audio',
    endReason: 'none',
    presetRoomName: null,
    isIncoming: false,
    ...inputs,
  }
  const state = { show: true }
  const tokens: RtcTokenRequest[] = []
  const reports: RtcCallRecordRequest[] = []
  const toasts: string[] = []
  const ring = { start: vi.fn(), stop: vi.fn() }
  const local = document.createElement('div')
  const remote = document.createElement('div')
  const created: FakeRoom[] = []
  const controller: CallController = new CallController({
    inputs: () => call,
    setShow: (show) => (state.show = show),
    setRoomName: () => {},
    requestToken: async (body) => {
      tokens.push(body)
      return { room_name: body.room_name ?? `p2p_room_${tokens.length}`, url: 'h:7880', token: 't' }
    },
    report: async (body) => {
      reports.push(body)
      return true
    },
    createRoom: () => {
      const room = rooms[created.length] ?? new FakeRoom()
      created.push(room)
      return room
    },
    checkMedia: async () => null,
    toast: {
      error: (t) => toasts.push(t),
      warning: (t) => toasts.push(t),
      info: (t) => toasts.push(t),
    },
    ring,
    containers: () => ({ local, remote, all: [local, remote] }),
    pageIsHttps: () => false,
    userAgent: () => 'Chrome',
    now: () => Date.now(),
  })
  return { call, state, tokens, reports, toasts, ring, controller, created, local, remote }
}

/** Everything a call holds is gone: no timer, no listener, no track, no media element. */
function expectTornDown(h: ReturnType<typeof harness>) {
  expect(vi.getTimerCount()).toBe(0)
  for (const room of h.created) {
    expect(room.listenerCount()).toBe(0)
    expect(room.disconnected).toBe(true)
    expect(room.localParticipant.trackPublications.size).toBe(0)
  }
  expect(document.querySelectorAll('.rtc-audio-el')).toHaveLength(0)
  expect(h.local.childElementCount + h.remote.childElementCount).toBe(0)
}

beforeEach(() => vi.useFakeTimers())
afterEach(() => {
  vi.useRealTimers()
  document.body.replaceChildren()
})

describe('a placed private call', () => {
  it('rings the peer, times the call from the moment the peer is seen and reports it once', async () => {
    const h = harness({ media: 'video' })
    h.controller.shown()
    await flush()
    expect(h.tokens[0]).toMatchObject({ scene: 'p2p', peer_user_id: 7, notify_peers: true })
    expect(h.tokens[0].room_suffix).toMatch(/^[0-9a-z]+_[0-9a-z]{6}$/)
    const room = h.created[0]
    expect(room.connects[0]).toMatchObject({
      url: 'ws://h:7880',
      options: { peerConnectionTimeout: 60_000, websocketTimeout: 30_000 },
    })
    expect(h.controller.view).toMatchObject({ connected: true, loading: false, timerStart: 0 })
    expect(h.local.querySelector('video.rtc-local-preview')).not.toBeNull()

    await vi.advanceTimersByTimeAsync(3000)
    room.join('peer')
    const audio = { kind: 'audio', attach: (e: HTMLMediaElement) => e, detach: () => [] }
    room.emit('trackSubscribed', audio, {}, { identity: 'peer' })
    expect(document.querySelectorAll('.rtc-audio-el')).toHaveLength(1)
    await vi.advanceTimersByTimeAsync(61_000)
    expect(h.controller.elapsedSeconds).toBe(61)

    h.controller.hangUp()
    h.controller.hidden() // the window's watcher sees show turn false as well
    await flush()
    expect(h.state.show).toBe(false)
    expect(h.reports).toEqual([
      expect.objectContaining({ result: 'connected', duration_sec: 61, room_name: 'p2p_room_1' }),
    ])
    expectTornDown(h)
  })

  it('ends as unanswered when the peer never joins within 45 s', async () => {
    const h = harness()
    h.controller.shown()
    await flush()
    await vi.advanceTimersByTimeAsync(44_999)
    expect(h.state.show).toBe(true)
    await vi.advanceTimersByTimeAsync(1)
    expect(h.reports.map((r) => [r.result, r.duration_sec])).toEqual([['timeout', 0]])
    expectTornDown(h)
  })

  it('reports nothing when the peer hung up after answering: the peer reports', async () => {
    const h = harness()
    h.controller.shown()
    await flush()
    h.created[0].join('peer')
    await vi.advanceTimersByTimeAsync(5000)
    h.created[0].leave('peer')
    await flush()
    expect(h.toasts).toContain('对方已离开，通话结束')
    expect(h.reports).toEqual([])
    expectTornDown(h)
  })

  it('retries a dropped signalling connection twice, then gives up with the error', async () => {
    const rooms = [new FakeRoom(), new FakeRoom(), new FakeRoom()]
    for (const room of rooms) {
      room.connectResult = () => Promise.reject(new Error('could not establish: leave-reconnect'))
    }
    const h = harness({}, rooms)
    const statuses: string[] = []
    h.controller.shown()
    await flush()
    statuses.push(h.controller.view.status)
    await vi.advanceTimersByTimeAsync(500)
    statuses.push(h.controller.view.status)
    await vi.advanceTimersByTimeAsync(500)
    expect(statuses).toEqual(['连接异常，正在重试（1/2）…', '连接异常，正在重试（2/2）…'])
    expect(h.created).toHaveLength(3)
    expect(h.toasts).toEqual(['could not establish: leave-reconnect'])
    expect(h.state.show).toBe(false)
    expect(h.reports.map((r) => r.result)).toEqual(['cancelled'])
    expectTornDown(h)
  })

  it('ignores the events of a call hung up during its connect', async () => {
    let finishConnect = () => {}
    const stale = new FakeRoom()
    stale.connectResult = () => new Promise<void>((resolve) => (finishConnect = resolve))
    const h = harness({}, [stale, new FakeRoom()])
    h.controller.shown()
    await flush()
    h.controller.hangUp()
    h.state.show = true
    h.controller.shown()
    await flush()
    finishConnect()
    stale.emit('participantConnected', { identity: 'ghost' })
    stale.emit('disconnected', 2)
    await flush()
    expect(h.controller.view.peerJoined).toBe(false)
    expect(h.state.show).toBe(true)
    expect(stale.listenerCount()).toBe(0)
  })
})

describe('an incoming call', () => {
  const incoming = { isIncoming: true, presetRoomName: 'p2p_1_7_x', targetId: 7 }

  it('rings for 45 s, then reports it unanswered and stops ringing', async () => {
    const h = harness(incoming)
    h.controller.shown()
    expect(h.ring.start).toHaveBeenCalled()
    await vi.advanceTimersByTimeAsync(45_000)
    expect(h.state.show).toBe(false)
    expect(h.reports.map((r) => [r.result, r.room_name])).toEqual([['timeout', 'p2p_1_7_x']])
    expect(h.ring.stop).toHaveBeenCalled()
    expect(h.tokens).toEqual([])
    expectTornDown(h)
  })

  it('reports a rejection as cancelled, once', async () => {
    const h = harness(incoming)
    h.controller.shown()
    h.controller.reject()
    h.controller.hidden()
    await flush()
    expect(h.reports.map((r) => r.result)).toEqual(['cancelled'])
    expectTornDown(h)
  })

  it('joins the invitation`s room on answer, without ringing anyone', async () => {
    const h = harness(incoming)
    h.controller.shown()
    await h.controller.accept()
    await flush()
    expect(h.tokens[0]).toMatchObject({ notify_peers: false, room_name: 'p2p_1_7_x' })
    expect(h.tokens[0].room_suffix).toBeUndefined()
    expect(h.ring.stop).toHaveBeenCalled()
    expect(h.controller.view.connected).toBe(true)
  })
})

describe('a group call', () => {
  it('ends for a member when the last other member leaves', async () => {
    const h = harness({ talkMode: 2, targetId: 3 })
    h.controller.shown()
    await flush()
    expect(h.controller.view.timerStart).toBeGreaterThan(0)
    const room = h.created[0]
    room.join('a', '甲')
    room.join('b', '乙')
    room.leave('a')
    await flush()
    expect(h.state.show).toBe(true)
    room.leave('b')
    await flush()
    expect(h.toasts).toEqual(['甲 已离开', '乙 已离开', '其他成员已离开，通话结束'])
    expect(h.reports.map((r) => [r.scene, r.result])).toEqual([['group', 'connected']])
    expectTornDown(h)
  })
})

describe('the media-server address', () => {
  it.each([
    ['10.0.0.5:7880', false, 'ws://10.0.0.5:7880'],
    ['10.0.0.5:7880', true, 'wss://10.0.0.5:7880'],
    ['ws://media.example:7880', true, 'wss://media.example:7880/'],
    ['ws://media.example:7880', false, 'ws://media.example:7880/'],
    ['WSS://media.example', false, 'wss://media.example/'],
    ['  ', true, ''],
  ])('%s from an https page: %s → %s', (raw, https, expected) => {
    expect(normaliseServerUrl(raw, https)).toBe(expected)
  })
})
