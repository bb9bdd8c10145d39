// What every message view receives: the record it draws and whose side it is on.
import type { MessageRecord } from '../model/message-record'
import type { ChatRole } from './chat-item'

export interface MessageViewProps {
  record: MessageRecord
  role: ChatRole
}

/** A body field as text; bodies come from other people and may lack or mistype any field. */
export function textField(extra: Record<string, unknown>, key: string): string {
  const value = extra[key]
  return typeof value === 'string' || typeof value === 'number' ? String(value) : ''
}

export function numberField(extra: Record<string, unknown>, key: string): number {
  const value = Number(extra[key])
  return Number.isFinite(value) ? value : 0
}
