// What other features may ask of the conversations feature: open a conversation (at a message),
// read the session list, reload it, put a new group at its front and show a friend's new remark.
// They may not import its stores, so the conversations feature provides this when it starts
// (chat/feature.ts).
import type { Router } from 'vue-router'
import { definePort } from '@/core/port'
import type { SessionRecord } from './session-record'

export interface TalkPort {
  /**
   * Opens (creating when needed) the conversation and switches to the message view; at the
   * message `around` when one is given.
   */
  toTalk(talkMode: number, toFromId: number, router: Router, around?: string): Promise<void>
  /** The session list, most recent first. Read reactively. */
  sessions(): readonly SessionRecord[]
  loadTalkList(): Promise<void>
  /** A group the user just created, at the front of the list; the conversation is not opened. */
  addGroupSession(groupId: number, name: string): void
  setRemark(change: { user_id: number; remark: string }): void
}

export const talkPort = definePort<TalkPort>({
  toTalk: async () => {},
  sessions: () => [],
  loadTalkList: async () => {},
  addGroupSession: () => {},
  setRemark: () => {},
})
