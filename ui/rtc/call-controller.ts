// The call controller: while a call is shown it obtains credentials, joins the media room,
// enables the devices, watches the room, ends the call, reports its record once and tears
// everything down (what the room's media put on the page is call-media.ts). One per call window.
// Every asynchronous step and room event remembers the attempt generation it began under and does
// nothing once it changed: a call hung up during its connect must not touch the next one. That
// shared generation and call state is why the steps stay together in this one long file.
import { reactive } from 'vue'
import {
  callTarget,
  type CallResult,
  type RtcCallRecordRequest,
  type RtcTokenReply,
  type RtcTokenRequest,
} from './api'
import {
  CLIENT_INITIATED,
  RoomEvents,
  type CallParticipant,
  type CallPublication,
  type CallRoom,
  type CallTrack,
  type CreateRoom,
  type RoomListener,
} from './call-room'
import {
  connectionErrorText,
  disconnectedText,
  errorText,
  isRetryable,
  normaliseServerUrl,
  roomOptions,
  roomSuffix,
  withLimit,
} from './call-rules'
import {
  clearMedia,
  emptyContainers,
  leaveRoom,
  playRemote,
  reattachMedia,
  showLocalVideo,
  type MediaContainers,
} from './call-media'
import type { CallMedia } from './invite'
import type { Ring } from './ring-tone'

export const RING_TIMEOUT_MS = 45_000
export const RETRY_LIMIT = 2
const RETRY_DELAY_MS = 500
const OLD_ROOM_SETTLE_MS = 400
const PREPARE_LIMIT_MS = 8000
const CONNECT_LIMIT_MS = 25_000
const DEVICE_LIMIT_MS = 10_000
const TICK_MS = 250

/** What the call store says about the call being shown. */
export interface CallInputs {
  talkMode: number
  targetId: number
  media: CallMedia
  endReason: 'none' | 'busy'
  presetRoomName: string | null
  isIncoming: boolean
}

export interface ControllerDeps {
  inputs(): CallInputs
  setShow(show: boolean): void
  setRoomName(roomName: string): void
  requestToken(body: RtcTokenRequest): Promise<RtcTokenReply>
  report(body: RtcCallRecordRequest): Promise<boolean>
  createRoom: CreateRoom
  checkMedia(media: CallMedia): Promise<string | null>
  toast: { error(text: string): void; warning(text: string): void; info(text: string): void }
  ring: Ring
  containers(): MediaContainers
  pageIsHttps(): boolean
  userAgent(): string
  now(): number
}

export interface CallView {
  loading: boolean
  status: string
  joinedRoomName: string
  serverUrl: string
  connected: boolean
  minimized: boolean
  micOn: boolean
  reconnecting: boolean
  peerJoined: boolean
  incoming: boolean
  accepted: boolean
  timerStart: number
  timerTick: number
}

const freshView = (): CallView => ({
  loading: false,
  status: '',
  joinedRoomName: '',
  serverUrl: '',
  connected: false,
  minimized: false,
  micOn: true,
  reconnecting: false,
  peerJoined: false,
  incoming: false,
  accepted: false,
  timerStart: 0,
  timerTick: 0,
})

/** What the window shows of a connection that is not (yet) there. */
const NOT_CONNECTED: Partial<CallView> = {
  connected: false,
  micOn: true,
  reconnecting: false,
  joinedRoomName: '',
  serverUrl: '',
  status: '',
}

export class CallController {
  /** What the call window draws. */
  readonly view = reactive(freshView())
  private call: CallInputs | undefined
  private generation = 0
  private retries = 0
  private ending = false
  private peerLeft = false
  private room: CallRoom | undefined
  private listeners: Array<[string, RoomListener]> = []
  private roomName = ''
  private timedOut = false
  private reported = false
  private reporting = false
  private joinedIn = -1
  private devicesIn = -1
  private ringTimer: ReturnType<typeof setTimeout> | undefined
  private answerTimer: ReturnType<typeof setTimeout> | undefined
  private tickTimer: ReturnType<typeof setInterval> | undefined
  private pending = new Set<ReturnType<typeof setTimeout>>()

  constructor(private readonly deps: ControllerDeps) {}

  get elapsedSeconds(): number {
    const { timerStart, timerTick } = this.view
    return timerStart ? Math.max(0, Math.floor((timerTick - timerStart) / 1000)) : 0
  }

  get ringing(): boolean {
    return this.view.incoming && !this.view.accepted
  }

  /** The store has just shown a call: ring an invitation, or place the call. */
  shown(): void {
    this.call = { ...this.deps.inputs() }
    this.retries = 0
    this.peerLeft = false
    this.reported = false
    this.reporting = false
    Object.assign(this.view, freshView(), { incoming: this.call.isIncoming })
    if (this.call.isIncoming) this.ringIn(this.generation)
    else void this.start()
  }

  private ringIn(generation: number): void {
    this.roomName = this.call?.presetRoomName ?? ''
    this.deps.ring.start()
    this.ringTimer = setTimeout(() => {
      if (generation !== this.generation || this.view.accepted) return
      this.timedOut = true
      this.report('timeout', 0)
      this.end()
    }, RING_TIMEOUT_MS)
  }

  async accept(): Promise<void> {
    const call = this.call
    if (!call || !this.ringing) return
    const generation = this.generation
    const failure = await this.deps.checkMedia(call.media)
    if (generation !== this.generation) return
    if (failure) {
      this.deps.toast.error(failure)
      return
    }
    this.view.accepted = true
    this.stopRinging()
    await this.start()
  }

  reject(): void {
    const call = this.call
    if (!call) return
    this.stopRinging()
    if (call.presetRoomName && call.targetId > 0) this.report('cancelled', 0)
    this.end()
  }

  hangUp(): void {
    this.ending = true
    this.end()
  }

  /** The window's own close request: a hang-up the room may still report on. */
  close(): void {
    this.end()
  }

  async toggleMicrophone(): Promise<void> {
    const room = this.room
    if (!room || !this.view.connected) return
    this.view.micOn = !this.view.micOn
    try {
      await room.localParticipant.setMicrophoneEnabled(this.view.micOn)
    } catch (error) {
      this.view.micOn = !this.view.micOn
      this.deps.toast.error(errorText(error, '') || '切换麦克风失败')
    }
  }

  /** Shows the call as the floating window or as the window; `rendered` waits for the new one. */
  async setMinimized(minimized: boolean, rendered: () => Promise<void>): Promise<void> {
    if (minimized && this.ringing) return
    this.view.minimized = minimized
    await rendered()
    this.reattach()
  }

  private end(): void {
    this.deps.setShow(false)
    this.hidden()
  }

  /** The call is no longer shown (or its window goes): record it once and tear it down. */
  hidden(): void {
    const call = this.call
    if (!call) return
    this.finalise(call)
    this.call = undefined
    this.teardown()
  }

  private finalise(call: CallInputs): void {
    if (this.deps.inputs().endReason === 'busy' || call.endReason === 'busy') return
    if (this.peerLeft) {
      this.peerLeft = false
      return
    }
    if (this.reported || this.reporting) return
    if (call.isIncoming && !this.view.accepted) {
      if (call.presetRoomName && call.targetId > 0) {
        this.report(this.timedOut ? 'timeout' : 'cancelled', 0)
      }
      return
    }
    if (!this.roomName) return
    if (this.timedOut) this.report('timeout', 0)
    else if (this.view.connected && (this.view.peerJoined || call.talkMode === 2)) {
      this.report('connected', this.secondsSinceStart())
    } else this.report('cancelled', 0)
  }

  private secondsSinceStart(): number {
    const start = this.view.timerStart
    return start ? Math.max(0, Math.floor((this.deps.now() - start) / 1000)) : 0
  }

  private report(result: CallResult, seconds: number): void {
    const call = this.call
    if (!call || !this.roomName || call.targetId <= 0 || this.reported || this.reporting) return
    this.reporting = true
    void this.deps
      .report({
        ...callTarget(call.talkMode, call.targetId),
        media: call.media,
        result,
        duration_sec: seconds,
        room_name: this.roomName,
      })
      .then((ok) => {
        this.reporting = false
        if (ok) this.reported = true
      })
  }

  private stopRinging(): void {
    clearTimeout(this.ringTimer)
    this.ringTimer = undefined
    this.deps.ring.stop()
  }

  private async start(): Promise<void> {
    const call = this.call
    if (!call) return
    if (call.targetId <= 0) {
      this.deps.toast.error('请先选择会话')
      this.end()
      return
    }
    Object.assign(this.view, NOT_CONNECTED, { peerJoined: false })
    this.stopTimer()
    this.ending = false
    this.roomName = ''
    this.timedOut = false
    this.reported = false
    this.reporting = false
    const suffix = call.isIncoming ? '' : roomSuffix(this.deps.now())
    clearTimeout(this.answerTimer)
    if (this.room) {
      const before = this.generation
      this.dropRoom()
      await new Promise<void>((resolve) => this.later(() => resolve(), OLD_ROOM_SETTLE_MS))
      if (before !== this.generation) return
    }
    const generation = ++this.generation
    Object.assign(this.view, { loading: true, status: '正在获取通话凭证…' })
    emptyContainers(this.deps.containers())
    try {
      const target = callTarget(call.talkMode, call.targetId)
      const reply = await this.deps.requestToken(
        call.isIncoming
          ? { ...target, media: call.media, notify_peers: false, room_name: this.presetRoom() }
          : { ...target, media: call.media, notify_peers: true, room_suffix: suffix },
      )
      if (generation !== this.generation) return
      this.roomName = reply.room_name
      this.deps.setRoomName(reply.room_name)
      this.view.serverUrl = normaliseServerUrl(reply.url ?? '', this.deps.pageIsHttps())
      const room = await this.deps.createRoom(roomOptions(this.deps.userAgent()))
      if (generation !== this.generation) {
        void room.disconnect().catch(() => {})
        return
      }
      this.room = room
      this.watch(room, generation)
      this.view.status = '正在连接实时音视频…'
      await withLimit(
        room.prepareConnection(this.view.serverUrl, reply.token),
        PREPARE_LIMIT_MS,
        'prepareConnection timeout',
      ).catch((error) => console.info('[RTC] prepareConnection skipped:', error))
      if (generation !== this.generation) return
      this.view.status = '正在建立实时连接…'
      await withLimit(
        room.connect(this.view.serverUrl, reply.token, {
          peerConnectionTimeout: 60_000,
          websocketTimeout: 30_000,
        }),
        CONNECT_LIMIT_MS,
        'room.connect timeout',
      )
      if (generation !== this.generation) return
      this.joined(generation)
      await this.enableDevices(generation)
    } catch (error) {
      if (generation === this.generation) this.failed(error, generation)
    }
  }

  private presetRoom(): string {
    return (this.call?.presetRoomName ?? '').trim()
  }

  private failed(error: unknown, generation: number): void {
    Object.assign(this.view, {
      loading: false,
      connected: false,
      reconnecting: false,
      status: '',
      joinedRoomName: '',
    })
    if (isRetryable(error) && this.retries < RETRY_LIMIT && this.call) {
      this.retries += 1
      this.ending = false
      Object.assign(this.view, {
        loading: true,
        reconnecting: true,
        status: `连接异常，正在重试（${this.retries}/${RETRY_LIMIT}）…`,
      })
      this.dropRoom()
      this.later(() => {
        if (generation === this.generation && this.call) void this.start()
      }, RETRY_DELAY_MS)
      return
    }
    const lower = errorText(error, '').toLowerCase()
    const text = lower.includes('client initiated disconnect')
      ? '连接已取消'
      : connectionErrorText(error, this.view.serverUrl)
    this.dropRoom()
    this.deps.toast.error(text)
    this.end()
  }

  /** Connected: runs once per attempt, from the connect step or the room's event. */
  private joined(generation: number): void {
    if (this.joinedIn === generation || generation !== this.generation) return
    this.joinedIn = generation
    Object.assign(this.view, {
      joinedRoomName: this.roomName,
      connected: true,
      loading: false,
      status: '',
    })
    this.startTimerIfDue()
    if (this.call?.talkMode !== 1) return
    if ((this.room?.remoteParticipants.size ?? 0) > 0) this.peerSeen()
    this.answerTimer = setTimeout(() => {
      if (generation !== this.generation || this.view.peerJoined || !this.view.connected) return
      this.timedOut = true
      this.report('timeout', 0)
      this.end()
    }, RING_TIMEOUT_MS)
  }

  private async enableDevices(generation: number): Promise<void> {
    const room = this.room
    if (!room || this.devicesIn === generation) return
    this.devicesIn = generation
    const local = room.localParticipant
    try {
      await withLimit(local.setMicrophoneEnabled(true), DEVICE_LIMIT_MS, 'microphone timeout')
      if (generation === this.generation) this.view.micOn = true
    } catch (error) {
      if (generation !== this.generation) return
      this.view.micOn = false
      console.warn('[RTC] microphone not started:', error)
      this.deps.toast.warning('麦克风启动较慢，可稍后点“开麦”重试')
    }
    if (generation !== this.generation) return
    if (this.call?.media === 'video') {
      try {
        await withLimit(local.setCameraEnabled(true), DEVICE_LIMIT_MS, 'camera timeout')
      } catch {
        if (generation === this.generation) this.deps.toast.warning('摄像头启动较慢，可稍后重试')
      }
    } else {
      void local.setCameraEnabled(false).catch(() => {})
    }
  }

  private peerSeen(): void {
    this.view.peerJoined = true
    clearTimeout(this.answerTimer)
    this.answerTimer = undefined
    this.startTimerIfDue()
  }

  private startTimerIfDue(): void {
    const due = this.view.connected && (this.call?.talkMode === 2 || this.view.peerJoined)
    if (!due || this.view.timerStart) return
    const now = this.deps.now()
    this.view.timerStart = now
    this.view.timerTick = now
    this.tickTimer = setInterval(() => (this.view.timerTick = this.deps.now()), TICK_MS)
  }

  private stopTimer(): void {
    clearInterval(this.tickTimer)
    this.tickTimer = undefined
    this.view.timerStart = 0
    this.view.timerTick = 0
  }

  /** A timer owned by the call: teardown clears whatever is still waiting. */
  private later(run: () => void, ms: number): void {
    const timer = setTimeout(() => {
      this.pending.delete(timer)
      run()
    }, ms)
    this.pending.add(timer)
  }

  private watch(room: CallRoom, generation: number): void {
    const current = () => generation === this.generation
    const on = (event: string, listener: RoomListener) => {
      room.on(event, listener)
      this.listeners.push([event, listener])
    }
    on(RoomEvents.connected, () => {
      if (!current()) return
      this.joined(generation)
      void this.enableDevices(generation)
    })
    on(RoomEvents.participantConnected, () => {
      if (current()) this.peerSeen()
    })
    on(RoomEvents.reconnecting, () => {
      if (!current() || this.ending) return
      Object.assign(this.view, { reconnecting: true, loading: true, status: '连接波动，正在重连…' })
    })
    on(RoomEvents.reconnected, () => {
      if (!current() || this.ending) return
      Object.assign(this.view, { reconnecting: false, loading: false, status: '' })
      this.startTimerIfDue()
    })
    on(RoomEvents.localTrackPublished, (publication: CallPublication) => {
      if (current()) showLocalVideo(publication.track, this.deps.containers())
    })
    on(RoomEvents.trackSubscribed, (track: CallTrack, _p: unknown, who: CallParticipant) => {
      if (!current()) return
      if (who?.identity !== room.localParticipant.identity) this.peerSeen()
      playRemote(track, this.deps.containers())
    })
    on(RoomEvents.trackUnsubscribed, (track: CallTrack) => {
      track.detach().forEach((element) => element.remove())
    })
    on(RoomEvents.mediaDevicesError, (error: unknown) => {
      this.deps.toast.error(errorText(error, '') || '无法访问麦克风/摄像头')
    })
    on(RoomEvents.participantDisconnected, (who: CallParticipant) => {
      if (!current() || this.ending) return
      this.participantLeft(room, who, generation)
    })
    on(RoomEvents.disconnected, (reason: unknown) => {
      if (!current() || reason === CLIENT_INITIATED || this.ending || this.view.reconnecting) return
      Object.assign(this.view, { loading: false, connected: false })
      this.deps.toast.error(disconnectedText(reason))
      this.end()
    })
  }

  private participantLeft(room: CallRoom, who: CallParticipant, generation: number): void {
    if (this.call?.talkMode === 1) {
      this.deps.toast.info('对方已离开，通话结束')
      if (this.view.connected && this.view.peerJoined) this.peerLeft = true
      this.end()
      return
    }
    this.deps.toast.info(`${who?.name || who?.identity || '成员'} 已离开`)
    this.later(() => {
      if (generation !== this.generation || room.remoteParticipants.size > 0) return
      this.deps.toast.info('其他成员已离开，通话结束')
      this.end()
    }, 0)
  }

  /** After minimising or restoring: every track into the containers now on screen. */
  reattach(): void {
    reattachMedia(this.room, this.deps.containers())
  }

  /** Leaves the room: listeners removed, local media off and unpublished, disconnected. */
  private dropRoom(): void {
    const room = this.room
    if (!room) return
    this.room = undefined
    for (const [event, listener] of this.listeners) room.off(event, listener)
    this.listeners = []
    void leaveRoom(room)
  }

  private teardown(): void {
    this.generation += 1
    this.ending = true
    this.stopRinging()
    clearTimeout(this.answerTimer)
    this.answerTimer = undefined
    for (const timer of this.pending) clearTimeout(timer)
    this.pending.clear()
    this.stopTimer()
    Object.assign(this.view, NOT_CONNECTED)
    this.dropRoom()
    clearMedia(this.deps.containers())
    this.view.loading = false
  }
}
