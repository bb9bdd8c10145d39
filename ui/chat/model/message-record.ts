// One message as the client keeps it: parsing from the wire, the summary the session list shows,
// the client message id and the classification the message list needs.
import { FIRST_SYSTEM_KIND, MsgType, kindSummary } from './message-kinds'

export interface QuoteSummary {
  /** msg_id of the quoted message; empty when there is no quote */
  quote_id: string
  msg_type: number
  nickname: string
  content: string
}

export const DeliveryStatus = { Sent: 1, Sending: 2, Failed: 3 } as const

export interface MessageRecord {
  msg_id: string
  msg_type: number
  /** 0 for messages of the system */
  from_id: number
  nickname: string
  avatar: string
  send_time: string
  /** 1 revoked; any other value not */
  is_revoked: number
  extra: Record<string, unknown>
  quote: Partial<QuoteSummary>
  /** client-only: 1 sent, 2 sending, 3 failed; missing counts as sent */
  status?: number
  sequence?: number
}

/** A record as the service sends it: body and quote as JSON texts. */
export type WireMessageRecord = Omit<MessageRecord, 'extra' | 'quote'> & {
  extra?: unknown
  quote?: unknown
}

/** A JSON text (or an object already parsed) as an object; anything else becomes {}. */
export function parseBodyField(value: unknown, field: string): Record<string, unknown> {
  if (value === undefined || value === null || value === '') return {}
  if (typeof value === 'object')
    return Array.isArray(value) ? {} : (value as Record<string, unknown>)
  try {
    const parsed: unknown = JSON.parse(String(value))
    if (parsed !== null && typeof parsed === 'object' && !Array.isArray(parsed)) {
      return parsed as Record<string, unknown>
    }
  } catch {
    // reported below
  }
  console.error(`[message] unreadable ${field}, shown empty:`, value)
  return {}
}

export function parseMessage(wire: WireMessageRecord): MessageRecord {
  return {
    ...wire,
    extra: parseBodyField(wire.extra, 'extra'),
    quote: parseBodyField(wire.quote, 'quote') as Partial<QuoteSummary>,
  }
}

/** The session list's second line after a message: a text without its inline images, or the kind. */
export function messageSummary(record: Pick<MessageRecord, 'msg_type' | 'extra'>): string {
  if (record.msg_type === MsgType.Text) {
    return String(record.extra.content ?? '').replace(/<img [^>]*>/gi, '')
  }
  return kindSummary(record.msg_type)
}

/** A random v4 UUID as 32 lowercase hexadecimal digits; the service echoes it back. */
export function newClientMsgId(): string {
  return crypto.randomUUID().replace(/-/g, '')
}

/** The record of a finished, missed or refused call, written as a text or system line. */
export function isCallLine(record: Pick<MessageRecord, 'msg_type' | 'extra'>): boolean {
  if (record.msg_type !== MsgType.Text && record.msg_type !== MsgType.System) return false
  const content = String(record.extra.content ?? '').trim()
  return content.startsWith('语音通话') || content.startsWith('视频通话')
}

/** System kinds and messages of the system are centred lines; a call line stays a bubble. */
export function isSystemLine(
  record: Pick<MessageRecord, 'msg_type' | 'from_id' | 'extra'>,
): boolean {
  if (isCallLine(record)) return false
  return record.msg_type >= FIRST_SYSTEM_KIND || record.from_id === 0
}
