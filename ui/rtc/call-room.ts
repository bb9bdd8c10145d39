// The part of a media-server room the call controller uses: connecting, the local participant's
// devices and tracks, the remote participants, and the room's events. The LiveKit client's Room
// offers exactly this (livekit-room.ts); tests and the end-to-end stand-in implement it too.

export interface CallTrack {
  readonly kind: string
  attach(element: HTMLMediaElement): HTMLMediaElement
  detach(): HTMLMediaElement[]
  stop?(): void
}

export interface CallPublication {
  readonly kind: string
  readonly track?: CallTrack
}

export interface CallParticipant {
  readonly identity: string
  readonly name?: string
  readonly trackPublications: ReadonlyMap<string, CallPublication>
}

export interface LocalCallParticipant extends CallParticipant {
  setMicrophoneEnabled(enabled: boolean): Promise<unknown>
  setCameraEnabled(enabled: boolean): Promise<unknown>
  unpublishTrack(track: CallTrack): Promise<unknown>
}

export interface ConnectOptions {
  peerConnectionTimeout: number
  websocketTimeout: number
}

/** The room events the controller listens to, by their names in the LiveKit client. */
export const RoomEvents = {
  connected: 'connected',
  participantConnected: 'participantConnected',
  participantDisconnected: 'participantDisconnected',
  reconnecting: 'reconnecting',
  reconnected: 'reconnected',
  localTrackPublished: 'localTrackPublished',
  trackSubscribed: 'trackSubscribed',
  trackUnsubscribed: 'trackUnsubscribed',
  mediaDevicesError: 'mediaDevicesError',
  disconnected: 'disconnected',
} as const

/** The LiveKit client's reason code for a disconnect the client asked for. */
export const CLIENT_INITIATED = 1

// Room events carry different arguments per event; each listener reads its own.
// eslint-disable-next-line @typescript-eslint/no-explicit-any
export type RoomListener = (...args: any[]) => void

export interface CallRoom {
  readonly localParticipant: LocalCallParticipant
  readonly remoteParticipants: ReadonlyMap<string, CallParticipant>
  prepareConnection(url: string, token?: string): Promise<void>
  connect(url: string, token: string, options: ConnectOptions): Promise<void>
  disconnect(): Promise<void>
  on(event: string, listener: RoomListener): unknown
  off(event: string, listener: RoomListener): unknown
}

export interface RoomOptions {
  adaptiveStream: boolean
  dynacast: boolean
  singlePeerConnection: boolean
}

export type CreateRoom = (options: RoomOptions) => CallRoom | Promise<CallRoom>
