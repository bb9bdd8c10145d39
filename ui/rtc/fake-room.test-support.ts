// A room behind the same interface as the LiveKit client's, for tests: connecting succeeds or
// fails as told, devices publish tracks that record whether they were stopped, and the test
// raises room events itself.
import type {
  CallParticipant,
  CallPublication,
  CallRoom,
  CallTrack,
  ConnectOptions,
  LocalCallParticipant,
  RoomListener,
} from './call-room'

export class FakeTrack implements CallTrack {
  stopped = false
  attached: HTMLMediaElement[] = []
  constructor(readonly kind: string) {}
  attach(element: HTMLMediaElement) {
    this.attached.push(element)
    return element
  }
  detach() {
    const elements = this.attached
    this.attached = []
    return elements
  }
  stop() {
    this.stopped = true
  }
}

class FakeLocal implements LocalCallParticipant {
  readonly identity = 'me'
  readonly trackPublications = new Map<string, CallPublication>()
  micCalls: boolean[] = []
  unpublished: CallTrack[] = []
  constructor(private readonly room: FakeRoom) {}
  async setMicrophoneEnabled(enabled: boolean) {
    this.micCalls.push(enabled)
    if (enabled) this.publish('audio')
  }
  async setCameraEnabled(enabled: boolean) {
    if (enabled) this.publish('video')
  }
  async unpublishTrack(track: CallTrack) {
    this.unpublished.push(track)
    for (const [key, publication] of this.trackPublications) {
      if (publication.track === track) this.trackPublications.delete(key)
    }
  }
  private publish(kind: string) {
    if (this.trackPublications.has(kind)) return
    const publication = { kind, track: new FakeTrack(kind) }
    this.trackPublications.set(kind, publication)
    this.room.emit('localTrackPublished', publication)
  }
}

export class FakeRoom implements CallRoom {
  readonly localParticipant: FakeLocal = new FakeLocal(this)
  readonly remoteParticipants = new Map<string, CallParticipant>()
  readonly listeners = new Map<string, RoomListener[]>()
  connects: Array<{ url: string; token: string; options: ConnectOptions }> = []
  disconnected = false
  /** What the next connect does; a pending promise keeps it waiting. */
  connectResult: () => Promise<void> = async () => {}

  async prepareConnection() {}
  connect(url: string, token: string, options: ConnectOptions) {
    this.connects.push({ url, token, options })
    return this.connectResult()
  }
  async disconnect() {
    this.disconnected = true
  }
  on(event: string, listener: RoomListener) {
    this.listeners.set(event, [...(this.listeners.get(event) ?? []), listener])
  }
  off(event: string, listener: RoomListener) {
    this.listeners.set(
      event,
      (this.listeners.get(event) ?? []).filter((l) => l !== listener),
    )
  }
  emit(event: string, ...args: unknown[]) {
    for (const listener of this.listeners.get(event) ?? []) listener(...args)
  }
  listenerCount() {
    return [...this.listeners.values()].reduce((sum, list) => sum + list.length, 0)
  }
  join(identity: string, name = identity) {
    const participant = { identity, name, trackPublications: new Map() }
    this.remoteParticipants.set(identity, participant)
    this.emit('participantConnected', participant)
    return participant
  }
  leave(identity: string) {
    const participant = this.remoteParticipants.get(identity)
    this.remoteParticipants.delete(identity)
    this.emit('participantDisconnected', participant)
  }
}
