// Endpoint of the message search.
import { http } from '@/core/http'
import type { WireMessageRecord } from '@/chat/model/message-record'

export interface MessageSearchRequest {
  /** 1–100 characters after trimming; several words separated by blanks must all match */
  keyword: string
  /** with `to_from_id`: one conversation only */
  talk_mode?: number
  to_from_id?: number
  /** one sender only */
  from_id?: number
  /** 0 for every kind */
  msg_type?: number
  /** "YYYY-MM-DD", both days included */
  date_from?: string
  date_to?: string
  /** 0 for the first page */
  cursor: number
  /** 1–50 */
  limit: number
}

export interface MessageSearchItem {
  talk_mode: number
  to_from_id: number
  /** the conversation's name as the user sees it */
  name: string
  avatar: string
  /** as `message/records` lists it */
  record: WireMessageRecord
  /** the message's plain text, which `hits` count in */
  text?: string
  /** `[start, end)` of each match in `text`, in UTF-16 code units */
  hits?: [number, number][]
}

export interface MessageSearchReply {
  /** newest first */
  items?: MessageSearchItem[]
  /** send it back for the next page; 0 when there is none */
  cursor?: number
}

export const fetchSearchMessages = http.endpoint<MessageSearchRequest, MessageSearchReply>(
  '/api/v1/search/messages',
  'POST',
)
