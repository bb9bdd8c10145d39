// A text message record as the service sends it, for tests of the stores that hold records.
import type { WireMessageRecord } from '../model/message-record'

export const wireRecord = (id: number): WireMessageRecord => ({
  msg_id: `m${id}`,
  msg_type: 1,
  from_id: 2,
  nickname: 'Ann',
  avatar: '',
  send_time: '2026-03-15 09:00:00',
  is_revoked: 0,
  extra: JSON.stringify({ content: `text ${id}` }),
  quote: '{}',
})
