// What sharing a note needs from contacts and conversations: the friends to choose from and a
// way to send each one a text message. The notes feature may not import those features; the
// application provides this when it starts (features.ts). Until then no friend can be loaded.
import { definePort } from '@/core/port'

export interface Friend {
  user_id: number
  nickname: string
  remark: string
}

export interface NoteSharePort {
  /** The user's friends; null when they could not be loaded (the failure is already shown). */
  loadFriends(): Promise<Friend[] | null>
  /** Queues a text message to the friend's private conversation; delivery is retried there. */
  sendText(toUserId: number, text: string): void
}

export const noteSharePort = definePort<NoteSharePort>({
  loadFriends: async () => null,
  sendText: () => {},
})
