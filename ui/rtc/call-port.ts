// What calls need from conversations: the open conversation, the session list's private
// sessions, and the two ways a call notice reaches a conversation. Calls may not import the
// conversation stores, so the application's entry provides this when it starts (features.ts).
import type { MessageRecord } from '@/chat/model/message-record'
import { definePort } from '@/core/port'

export interface OpenConversation {
  index_name: string
  talk_mode: number
  to_from_id: number
  /** The display name of the conversation. */
  username: string
}

export interface CallPort {
  openConversation(): OpenConversation
  /** The private session with this user in the session list, if there is one. */
  privateSession(userId: number): { remark: string; name: string } | undefined
  /** Puts `text` as the session's preview, raises its unread count and moves it to the top. */
  updateSession(indexName: string, text: string, updatedAt: string, seen: boolean): void
  /** Adds the record to the open conversation's history. */
  addRecord(record: MessageRecord): void
}

export const callPort = definePort<CallPort>({
  openConversation: () => ({ index_name: '', talk_mode: 0, to_from_id: 0, username: '' }),
  privateSession: () => undefined,
  updateSession: () => {},
  addRecord: () => {},
})
