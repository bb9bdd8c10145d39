// What other features may ask of the conversations feature: open a conversation, reload the
// session list, put a new group at its front, show a friend's new remark, and upload a picture
// with the media upload. They may not import its stores, so the conversations feature hands this
// over when the application starts (chat/feature.ts).
import type { Router } from 'vue-router'

export interface TalkPort {
  /** Opens (creating when needed) the conversation and switches to the message view. */
  toTalk(talkMode: number, toFromId: number, router: Router): Promise<void>
  loadTalkList(): Promise<void>
  /** A group the user just created, at the front of the list; the conversation is not opened. */
  addGroupSession(groupId: number, name: string): void
  setRemark(change: { user_id: number; remark: string }): void
  /** The stored file's absolute address, or '' when the upload failed (already told). */
  uploadMedia(file: Blob): Promise<string>
}

const nothingYet: TalkPort = {
  toTalk: async () => {},
  loadTalkList: async () => {},
  addGroupSession: () => {},
  setRemark: () => {},
  uploadMedia: async () => '',
}

let port: TalkPort = nothingYet

export function provideTalkPort(parts: TalkPort): void {
  port = parts
}

export function talkPort(): TalkPort {
  return port
}
