// What other features may ask of the conversations feature: open a conversation, reload the
// session list, put a new group at its front and show a friend's new remark. They may not import
// its stores, so the conversations feature provides this when it starts (chat/feature.ts).
import type { Router } from 'vue-router'
import { definePort } from '@/core/port'

export interface TalkPort {
  /** Opens (creating when needed) the conversation and switches to the message view. */
  toTalk(talkMode: number, toFromId: number, router: Router): Promise<void>
  loadTalkList(): Promise<void>
  /** A group the user just created, at the front of the list; the conversation is not opened. */
  addGroupSession(groupId: number, name: string): void
  setRemark(change: { user_id: number; remark: string }): void
}

export const talkPort = definePort<TalkPort>({
  toTalk: async () => {},
  loadTalkList: async () => {},
  addGroupSession: () => {},
  setRemark: () => {},
})
