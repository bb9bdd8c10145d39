// Endpoints of calls: media-server credentials and the call record.
import { http } from '@/core/http'
import type { CallMedia, CallScene } from './invite'

/** The conversation of a call: the peer of a private call, or the group. */
export type CallTargetFields = { scene: CallScene } & (
  { peer_user_id: number } | { group_id: number }
)

export type RtcTokenRequest = CallTargetFields & {
  media: CallMedia
  notify_peers: boolean
  room_suffix?: string
  room_name?: string
}

export interface RtcTokenReply {
  room_name: string
  url: string
  token: string
}

export type CallResult = 'connected' | 'cancelled' | 'timeout' | 'busy'

export type RtcCallRecordRequest = CallTargetFields & {
  media: CallMedia
  result: CallResult
  duration_sec: number
  room_name: string
}

export const fetchRtcToken = http.endpoint<RtcTokenRequest, RtcTokenReply>(
  '/api/v1/rtc/token',
  'POST',
)
export const fetchRtcCallRecord = http.endpoint<RtcCallRecordRequest, unknown>(
  '/api/v1/rtc/call-record',
  'POST',
)

/** The body fields that name the call's conversation. */
export function callTarget(talkMode: number, targetId: number): CallTargetFields {
  return talkMode === 2
    ? { scene: 'group', group_id: targetId }
    : { scene: 'p2p', peer_user_id: targetId }
}

/** Reports a call record; failures are not the user's concern. True once the service has it. */
export async function reportCallRecord(body: RtcCallRecordRequest): Promise<boolean> {
  try {
    await fetchRtcCallRecord(body, { timeout: 12_000 })
    return true
  } catch {
    return false
  }
}
