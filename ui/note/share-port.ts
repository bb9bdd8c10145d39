// What sharing a note needs from contacts and conversations: the friends to choose from and a
// way to send each one a text message. The notes feature may not import those features; the
// application hands this over when it starts (features.ts).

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

let port: NoteSharePort | null = null

export function provideNoteSharePort(parts: NoteSharePort): void {
  port = parts
}

export function noteSharePort(): NoteSharePort | null {
  return port
}
