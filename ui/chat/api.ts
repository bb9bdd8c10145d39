// Endpoints of sessions, messages, uploads and group votes.
import type { EmptyReply, EmptyRequest } from '@/core/api'
import { downloadLink } from '@/core/download-link'
import { http } from '@/core/http'
import type { WireMessageRecord } from './model/message-record'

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
  /** send it back for the next newer page; 0 when nothing newer exists (newer pages, around) */
  newer_cursor?: number
}

/** The page after `newer_cursor`, for a window that stops short of the newest message. */
export interface MessageNewerRecordsRequest extends TalkTarget {
  direction: 'newer'
  newer_cursor: number
  limit: number
}

/** The page around one message: `cursor` leads to older pages, `newer_cursor` to newer ones. */
export interface MessageRecordsAroundRequest extends TalkTarget {
  msg_id: string
  limit: number
}

export interface MessageRevokeRequest extends TalkTarget {
  msg_id: string
}

export interface MessageDeleteRequest extends TalkTarget {
  msg_ids: string[]
}

/** One message to deliver; `msg_id` is the client's id for the kinds the composer shows at once. */
export interface MessageSendRequest extends TalkTarget {
  /** the send type: "text", "image", "mixed", "code", "video", "file", "emoticon", ... */
  type: string
  body: Record<string, unknown>
  quote_id?: string
  msg_id?: string
}

export interface InitMultipartRequest {
  file_name: string
  file_size: number
}

export interface InitMultipartReply {
  upload_id?: string
  /** chunk size in bytes, chosen by the service */
  shard_size?: number
}

export const fetchTalkSessionList = http.endpoint<EmptyRequest, SessionListReply>(
  '/api/v1/talk/session-list',
  'POST',
)
/** The reply is the new session record. */
export const fetchTalkSessionCreate = http.endpoint<TalkTarget, object>(
  '/api/v1/talk/session-create',
  'POST',
)
export const fetchTalkSessionDelete = http.endpoint<TalkTarget, EmptyReply>(
  '/api/v1/talk/session-delete',
  'POST',
)
export const fetchTalkSessionTop = http.endpoint<TalkToggleRequest, EmptyReply>(
  '/api/v1/talk/session-top',
  'POST',
)
export const fetchTalkSessionDisturb = http.endpoint<TalkToggleRequest, EmptyReply>(
  '/api/v1/talk/session-disturb',
  'POST',
)
export const fetchTalkSessionClearUnreadNum = http.endpoint<TalkTarget, EmptyReply>(
  '/api/v1/talk/session-clear-unread-num',
  'POST',
)

export const fetchMessageRecords = http.endpoint<
  MessageRecordsRequest | MessageNewerRecordsRequest,
  MessageRecordsReply
>('/api/v1/message/records', 'POST')
export const fetchMessageRecordsAround = http.endpoint<
  MessageRecordsAroundRequest,
  MessageRecordsReply
>('/api/v1/message/records-around', 'POST')
export const fetchMessageRevoke = http.endpoint<MessageRevokeRequest, EmptyReply>(
  '/api/v1/message/revoke',
  'POST',
)
export const fetchMessageDelete = http.endpoint<MessageDeleteRequest, EmptyReply>(
  '/api/v1/message/delete',
  'POST',
)
export const fetchMessageSend = http.endpoint<MessageSendRequest, EmptyReply>(
  '/api/v1/message/send',
)
export interface MessageHistoryRequest extends MessageRecordsRequest {
  /** 0 for every kind */
  msg_type: number
  /** "YYYY-MM-DD": the pages start with that day's last message instead of the newest */
  date?: string
}

export interface ForwardRecordsRequest {
  /** the forwarded messages, as the forward message lists them */
  msg_ids: string[]
  /** the kind of conversation they came from */
  talk_mode: number
}

export const fetchMessageHistoryRecords = http.endpoint<MessageHistoryRequest, MessageRecordsReply>(
  '/api/v1/message/history-records',
  'POST',
)
export const fetchMessageForwardRecords = http.endpoint<
  ForwardRecordsRequest,
  { items?: WireMessageRecord[] }
>('/api/v1/message/forward-records', 'POST')

export const fetchUploadInitMultipart = http.endpoint<InitMultipartRequest, InitMultipartReply>(
  '/api/v1/upload/init-multipart',
)
export const fetchUploadMultipart = http.endpoint<FormData, EmptyReply>('/api/v1/upload/multipart')

export function talkFileDownloadLink(msgId: string, talkMode: number): string {
  return downloadLink('/api/v1/talk/file-download', { msg_id: msgId, talk_mode: talkMode })
}

/** What the vote dialog asks for; `options` are the texts in order (keyed A, B, C... by the service). */
export interface GroupVoteCreateRequest {
  group_id: number
  /** 1 single choice, 2 multiple choice */
  mode: number
  /** 1 public, 2 anonymous */
  is_anonymous: number
  title: string
  options: string[]
}

export interface GroupVoteDetailReply {
  vote_id?: number
  title?: string
  answer_mode?: number
  is_anonymous?: number
  answer_options?: { key: string; value: string; num: number }[]
  answer_num?: number
  answered_num?: number
  answered_users?: { options?: string[] }[]
  is_submit?: boolean
}

export const fetchGroupVoteCreate = http.endpoint<GroupVoteCreateRequest, EmptyReply>(
  '/api/v1/group-vote/create',
  'POST',
)
export const fetchGroupVoteDetail = http.endpoint<{ vote_id: number }, GroupVoteDetailReply>(
  '/api/v1/group-vote/detail',
  'POST',
)
export const fetchGroupVoteSubmit = http.endpoint<
  { vote_id: number; options: string[] },
  EmptyReply
>('/api/v1/group-vote/submit', 'POST')
