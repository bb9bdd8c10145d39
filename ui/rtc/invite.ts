// Invitations as they arrive over the socket, and the texts a call shows about itself.
export type CallMedia = 'audio' | 'video'
export type CallScene = 'p2p' | 'group'

export interface CallInvite {
  roomName: string
  media: CallMedia
  scene: CallScene
  fromUserId: number
  groupId?: number
}

function field(payload: unknown, name: string): unknown {
  return payload !== null && typeof payload === 'object'
    ? (payload as Record<string, unknown>)[name]
    : undefined
}

const numberOf = (value: unknown) => {
  const n = Number(value)
  return Number.isFinite(n) ? n : 0
}

/** Reads an `im.rtc.call` (or `im.rtc.signal`) payload; anything missing gets its default. */
export function readInvite(payload: unknown): CallInvite {
  const groupId = field(payload, 'group_id')
  return {
    roomName: String(field(payload, 'room_name') ?? '').trim(),
    media: field(payload, 'media') === 'audio' ? 'audio' : 'video',
    scene: field(payload, 'scene') === 'group' ? 'group' : 'p2p',
    fromUserId: numberOf(field(payload, 'from_user_id')),
    ...(groupId !== undefined && groupId !== null ? { groupId: numberOf(groupId) } : {}),
  }
}

/** The same call however often it is delivered. */
export function inviteKey(invite: CallInvite): string {
  if (invite.roomName) return `room:${invite.roomName}`
  return `fallback:${invite.scene}:${invite.fromUserId}`
}

/** How long a delivered invitation is remembered, so a repeated delivery rings once. */
export const DUPLICATE_WINDOW_MS = 15_000

/** Remembers invitation keys for the duplicate window; `now` is milliseconds. */
export class DuplicateWindow {
  private readonly seen = new Map<string, number>()

  /** True when the key was seen within the window; otherwise remembers it now. */
  repeated(key: string, now: number): boolean {
    for (const [k, at] of this.seen) if (now - at > DUPLICATE_WINDOW_MS) this.seen.delete(k)
    if (this.seen.has(key)) return true
    this.seen.set(key, now)
    return false
  }
}

export const callName = (media: CallMedia) => (media === 'video' ? '视频通话' : '语音通话')

/** The conversation a notice about this invitation belongs to. */
export function inviteIndexName(invite: CallInvite): string {
  return invite.scene === 'group' ? `2_${invite.groupId ?? 0}` : `1_${invite.fromUserId}`
}

/** HH:MM:SS from one hour on, else MM:SS. */
export function durationText(seconds: number): string {
  const whole = Math.max(0, Math.floor(seconds))
  const two = (n: number) => String(n).padStart(2, '0')
  const h = Math.floor(whole / 3600)
  const ms = `${two(Math.floor(whole / 60) % 60)}:${two(whole % 60)}`
  return h > 0 ? `${two(h)}:${ms}` : ms
}
