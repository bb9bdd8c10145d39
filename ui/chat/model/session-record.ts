// One conversation of the session list, and the normalization every record passes on entry.
import { nowText, type Now, systemNow } from '@/core/time-text'
import { indexName } from './talk-mode'

export interface SessionRecord {
  talk_mode: number
  to_from_id: number
  name: string
  /** the signed-in user's remark for the peer; shown instead of name when not empty */
  remark: string
  avatar: string
  /** 1 pinned, 2 not */
  is_top: number
  /** 1 do-not-disturb on, 2 off */
  is_disturb: number
  /** 1 the peer is an assistant account, 2 ordinary */
  is_robot: number
  unread_num: number
  content: string
  /** summary of the last message, entity-escaped text */
  msg_text: string
  /** plain-text summary of the composer draft */
  draft_text: string
  /** local date-time text of the last activity; the list is ordered by it */
  updated_at: string
  index_name: string
}

const NUMBER_DEFAULTS = {
  talk_mode: 1,
  to_from_id: 0,
  is_top: 2,
  is_disturb: 2,
  is_robot: 2,
  unread_num: 0,
} as const

const TEXT_DEFAULTS = {
  name: '未设置',
  remark: '',
  avatar: '',
  content: '...',
  msg_text: '',
  draft_text: '',
} as const

/**
 * Lays the defaults under the given fields (given fields win; null counts as missing), reads
 * numbers and texts the service may have sent in the other form, and recomputes the key.
 */
export function normalizeSession(given: object, now: Now = systemNow): SessionRecord {
  const fields = given as Record<string, unknown>
  const record = {} as Record<string, unknown>
  for (const [key, fallback] of Object.entries(NUMBER_DEFAULTS)) {
    const value = fields[key] == null || fields[key] === '' ? Number.NaN : Number(fields[key])
    record[key] = Number.isFinite(value) ? value : fallback
  }
  for (const [key, fallback] of Object.entries(TEXT_DEFAULTS)) {
    record[key] = fields[key] == null ? fallback : String(fields[key])
  }
  record.updated_at = fields.updated_at == null ? nowText(now) : String(fields.updated_at)
  const session = record as unknown as SessionRecord
  session.index_name = indexName(session.talk_mode, session.to_from_id)
  return session
}

/** What the row and the open conversation are called: the remark, else the name. */
export function displayName(session: Pick<SessionRecord, 'remark' | 'name'>): string {
  return session.remark || session.name
}
