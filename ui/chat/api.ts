// Endpoints of sessions, messages and uploads.
import { downloadLink } from '@/core/download-link'
import type { ApiBody, ApiReply } from '@/core/api-types'
import { http } from '@/core/http'
import type { WireMessageRecord } from './message-record'

/** Names one conversation in every session and message request. */
export interface TalkTarget {
  talk_mode: number
  to_from_id: number
}

/** 1 switches the setting on, 2 off. */
export interface TalkToggleRequest extends TalkTarget {
  action: 1 | 2
}

export interface SessionListReply {
  items?: object[]
}

export interface MessageRecordsRequest extends TalkTarget {
  /** 0 for the newest page */
  cursor: number
  limit: number
}

export interface MessageRecordsReply {
  /** newest first; extra and quote as JSON texts */
  items?: WireMessageRecord[]
  /** send it back for the next older page */
  cursor?: number
}

export interface MessageRevokeRequest extends TalkTarget {
  msg_id: string
}

export interface MessageDeleteRequest extends TalkTarget {
  msg_ids: string[]
}

type Empty = Record<string, never>

const post = <Req, Res>(path: string) => http.endpoint<Req, Res>(path, 'POST')

export const fetchTalkSessionList = post<Empty, SessionListReply>('/api/v1/talk/session-list')
/** The reply is the new session record. */
export const fetchTalkSessionCreate = post<TalkTarget, object>('/api/v1/talk/session-create')
export const fetchTalkSessionDelete = post<TalkTarget, unknown>('/api/v1/talk/session-delete')
export const fetchTalkSessionTop = post<TalkToggleRequest, unknown>('/api/v1/talk/session-top')
export const fetchTalkSessionDisturb = post<TalkToggleRequest, unknown>(
  '/api/v1/talk/session-disturb',
)
export const fetchTalkSessionClearUnreadNum = post<TalkTarget, unknown>(
  '/api/v1/talk/session-clear-unread-num',
)

export const fetchMessageRecords = post<MessageRecordsRequest, MessageRecordsReply>(
  '/api/v1/message/records',
)
export const fetchMessageRevoke = post<MessageRevokeRequest, unknown>('/api/v1/message/revoke')
export const fetchMessageDelete = post<MessageDeleteRequest, unknown>('/api/v1/message/delete')
export const fetchMessageSend = http.endpoint<ApiBody, ApiReply>('/api/v1/message/send')
export const fetchMessageHistoryRecords = http.endpoint<ApiBody, ApiReply>(
  '/api/v1/message/history-records',
  'POST',
)
export const fetchMessageForwardRecords = http.endpoint<ApiBody, ApiReply>(
  '/api/v1/message/forward-records',
  'POST',
)

export const fetchUploadMediaFile = http.endpoint<FormData, ApiReply>('/api/v1/upload/media-file')
export const fetchUploadInitMultipart = http.endpoint<ApiBody, ApiReply>(
  '/api/v1/upload/init-multipart',
)
export const fetchUploadMultipart = http.endpoint<FormData, ApiReply>('/api/v1/upload/multipart')

export function talkFileDownloadLink(msgId: string, talkMode: number): string {
  return downloadLink('/api/v1/talk/file-download', { msg_id: msgId, talk_mode: talkMode })
}
