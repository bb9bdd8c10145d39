// What conversations ask of the message search: open it for the session column's search text,
// or for the open conversation (Ctrl+F). The search feature provides it when it starts
// (search/feature.ts); until then nothing offers it.
import { definePort } from '@/core/port'

/** One conversation, as the search's filter shows it. */
export interface SearchTalk {
  talk_mode: number
  to_from_id: number
  name: string
}

export interface SearchPort {
  openMessageSearch?(scope: { keyword?: string; talk?: SearchTalk }): void
}

export const searchPort = definePort<SearchPort>({})
