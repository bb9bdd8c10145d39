// The entries of a message's context menu.
import type { DropdownOption } from 'naive-ui'
import type { MessageRecord } from './model/message-record'
import { systemNow, timeInstant, type Now } from './model/time-text'

/** The user may take a message back this long after sending it. */
export const REVOKE_WINDOW_MS = 120_000

export function canRevoke(record: MessageRecord, uid: number, now: Now = systemNow): boolean {
  if (record.is_revoked === 1 || record.from_id !== uid || uid <= 0) return false
  return now() - timeInstant(record.send_time) < REVOKE_WINDOW_MS
}

export function messageMenuOptions(
  record: MessageRecord,
  uid: number,
  now: Now = systemNow,
): DropdownOption[] {
  const options: DropdownOption[] = []
  if (canRevoke(record, uid, now)) options.push({ key: 'revoke', label: '撤回' })
  options.push({ key: 'quote', label: '回复' })
  options.push({ key: 'delete', label: '删除' })
  return options
}
