// The room of end-to-end test builds (see room-factory.ts): it reads its grant from the access
// token the service issued, captures real local tracks from the browser's (fake) devices, and
// learns who else is in the room from a relay the test exposes to each page. No media flows
// between the pages; presence does, which is what the call's states follow.
import {
  CLIENT_INITIATED,
  RoomEvents,
  type CallParticipant,
  type CallPublication,
  type CallRoom,
  type CallTrack,
  type LocalCallParticipant,
  type RoomListener,
} from './call-room'

interface Peer {
  identity: string
  name: string
}

type RelayMessage =
  | { type: 'join'; room: string; identity: string; name: string }
  | { type: 'leave'; room: string; identity: string }

type RoomNews = { type: 'joined' | 'left'; room: string; identity: string; name?: string }

declare global {
  interface Window {
    /** Exposed by the end-to-end test; answers a join with the peers already there. */
    __rtcStandIn?: (message: RelayMessage) => Promise<Peer[]>
  }
}

export const STAND_IN_EVENT = 'rtc-stand-in'

function grantOf(token: string): { room: string; identity: string; name: string } {
  const payload = token.split('.')[1] ?? ''
  const json = atob(payload.replace(/-/g, '+').replace(/_/g, '/'))
  const claims = JSON.parse(new TextDecoder().decode(Uint8Array.from(json, (c) => c.charCodeAt(0))))
  if (!claims?.video?.roomJoin || !claims.video.room || !claims.sub) {
    throw new Error('the access token grants no room')
  }
  return { room: claims.video.room, identity: String(claims.sub), name: String(claims.name ?? '') }
}

class StandInTrack implements CallTrack {
  private elements: HTMLMediaElement[] = []
  constructor(private readonly media: MediaStreamTrack) {}
  get kind() {
    return this.media.kind
  }
  attach(element: HTMLMediaElement) {
    element.srcObject = new MediaStream([this.media])
    this.elements.push(element)
    return element
  }
  detach() {
    const elements = this.elements
    this.elements = []
    elements.forEach((element) => (element.srcObject = null))
    return elements
  }
  stop() {
    this.media.stop()
  }
}

class StandInLocal implements LocalCallParticipant {
  identity = ''
  name = ''
  readonly trackPublications = new Map<string, CallPublication>()
  constructor(private readonly emit: (event: string, ...args: unknown[]) => void) {}

  setMicrophoneEnabled(enabled: boolean) {
    return this.setSource('audio', enabled)
  }
  setCameraEnabled(enabled: boolean) {
    return this.setSource('video', enabled)
  }
  async unpublishTrack(track: CallTrack) {
    for (const [key, publication] of this.trackPublications) {
      if (publication.track === track) this.trackPublications.delete(key)
    }
  }
  private async setSource(kind: 'audio' | 'video', enabled: boolean) {
    const current = this.trackPublications.get(kind)
    if (!enabled) {
      current?.track?.stop?.()
      this.trackPublications.delete(kind)
      return
    }
    if (current) return
    const stream = await navigator.mediaDevices.getUserMedia({ [kind]: true })
    const publication = { kind, track: new StandInTrack(stream.getTracks()[0]) }
    this.trackPublications.set(kind, publication)
    this.emit(RoomEvents.localTrackPublished, publication)
  }
}

class StandInRoom implements CallRoom {
  readonly localParticipant: StandInLocal
  readonly remoteParticipants = new Map<string, CallParticipant>()
  private readonly listeners = new Map<string, Set<RoomListener>>()
  private room = ''

  constructor() {
    this.localParticipant = new StandInLocal((event, ...args) => this.emit(event, ...args))
  }

  async prepareConnection() {}

  async connect(_url: string, token: string) {
    const relay = window.__rtcStandIn
    if (!relay) throw new Error('stand-in relay missing: network failed')
    const grant = grantOf(token)
    this.room = grant.room
    this.localParticipant.identity = grant.identity
    this.localParticipant.name = grant.name
    window.addEventListener(STAND_IN_EVENT, this.onNews)
    const present = await relay({ type: 'join', ...grant })
    for (const peer of present) this.remoteParticipants.set(peer.identity, this.participant(peer))
    queueMicrotask(() => this.emit(RoomEvents.connected))
  }

  async disconnect() {
    if (!this.room) return
    window.removeEventListener(STAND_IN_EVENT, this.onNews)
    const room = this.room
    this.room = ''
    this.remoteParticipants.clear()
    await window.__rtcStandIn?.({
      type: 'leave',
      room,
      identity: this.localParticipant.identity,
    })
    this.emit(RoomEvents.disconnected, CLIENT_INITIATED)
  }

  on(event: string, listener: RoomListener) {
    if (!this.listeners.has(event)) this.listeners.set(event, new Set())
    this.listeners.get(event)?.add(listener)
  }

  off(event: string, listener: RoomListener) {
    this.listeners.get(event)?.delete(listener)
  }

  private emit(event: string, ...args: unknown[]) {
    for (const listener of [...(this.listeners.get(event) ?? [])]) listener(...args)
  }

  private participant(peer: Peer): CallParticipant {
    return { identity: peer.identity, name: peer.name, trackPublications: new Map() }
  }

  private readonly onNews = (event: Event) => {
    const news = (event as CustomEvent<RoomNews>).detail
    if (news.room !== this.room) return
    if (news.type === 'joined') {
      const peer = this.participant({ identity: news.identity, name: news.name ?? '' })
      this.remoteParticipants.set(news.identity, peer)
      this.emit(RoomEvents.participantConnected, peer)
    } else {
      const peer = this.remoteParticipants.get(news.identity)
      this.remoteParticipants.delete(news.identity)
      if (peer) this.emit(RoomEvents.participantDisconnected, peer)
    }
  }
}

export function createStandInRoom(): CallRoom {
  return new StandInRoom()
}
