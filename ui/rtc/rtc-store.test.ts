import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { bus } from '@/core/event-bus'
import * as api from './api'
import { callPort, type CallPort } from './call-port'
import { useRtcStore } from './rtc-store'

const invite = (room: string, more: Record<string, unknown> = {}) => ({
  room_name: room,
  media: 'video',
  scene: 'p2p',
  from_user_id: 9,
  ...more,
})

let lines: Array<[string, string]>
let reports: unknown[]

beforeEach(() => {
  vi.useFakeTimers()
  setActivePinia(createPinia())
  lines = []
  reports = []
  const port: CallPort = {
    openConversation: () => ({ index_name: '1_5', talk_mode: 1, to_from_id: 5, username: '王芳' }),
    privateSession: (id) => (id === 9 ? { remark: '', name: '张伟' } : undefined),
    updateSession: (key, text) => lines.push([key, text]),
    addRecord: () => {},
  }
  callPort.provide(port)
  vi.spyOn(api, 'reportCallRecord').mockImplementation(async (body) => {
    reports.push(body)
    return true
  })
  window.$message = { info: vi.fn(), warning: vi.fn(), error: vi.fn() } as never
})
afterEach(() => {
  useRtcStore().dispose()
  vi.useRealTimers()
})

describe('invitations', () => {
  it('ring once however often they are delivered within 15 s', () => {
    const rtc = useRtcStore()
    rtc.init()
    rtc.init() // a second start subscribes nothing more
    bus.emit('rtc:incoming-call', invite('room-a'))
    expect(rtc.show).toBe(true)
    expect(rtc.peerLabel).toBe('张伟')
    rtc.setShow(false)
    vi.advanceTimersByTime(14_000)
    bus.emit('rtc:incoming-call', invite('room-a'))
    expect(rtc.show).toBe(false)
    expect(reports).toEqual([])
  })

  it('are ignored after 15 s while the same room is still shown', () => {
    const rtc = useRtcStore()
    rtc.init()
    bus.emit('rtc:incoming-call', invite('room-a'))
    vi.advanceTimersByTime(16_000)
    bus.emit('rtc:incoming-call', invite('room-a'))
    expect(rtc.invite?.roomName).toBe('room-a')
    expect(reports).toEqual([])
    expect(lines).toEqual([])
  })

  it('of another call while in one are declined as busy and noted locally', () => {
    const rtc = useRtcStore()
    rtc.init()
    bus.emit('rtc:incoming-call', invite('room-a'))
    bus.emit('rtc:incoming-call', invite('room-b', { media: 'audio', scene: 'group', group_id: 4 }))
    expect(rtc.invite?.roomName).toBe('room-a')
    expect(reports).toEqual([
      {
        scene: 'group',
        group_id: 4,
        media: 'audio',
        result: 'busy',
        duration_sec: 0,
        room_name: 'room-b',
      },
    ])
    expect(lines).toEqual([['2_4', '语音通话 · 已取消']])
  })
})

describe('the busy signal', () => {
  it('ends the outgoing call with a local line and no record', async () => {
    const rtc = useRtcStore()
    rtc.init()
    rtc.setShow(true)
    rtc.roomName = 'room-x'
    bus.emit('rtc:signal', { result: 'busy', media: 'video', from_user_id: 5, room_name: 'room-y' })
    expect(rtc.show).toBe(true) // a late signal of another call
    bus.emit('rtc:signal', { result: 'busy', media: 'video', from_user_id: 5, room_name: 'room-x' })
    expect(rtc.show).toBe(false)
    expect(rtc.endReason).toBe('busy')
    expect(lines).toEqual([['1_5', '视频通话 · 对方忙线中']])
  })
})
