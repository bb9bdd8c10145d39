// The entries of a message's context menu, by the message's kind, sender and age.
import type { DropdownOption } from 'naive-ui'
import { systemNow, timeInstant, type Now } from '@/core/time-text'
import { MsgType } from '../model/message-kinds'
import type { MessageRecord } from '../model/message-record'

/** The user may take a message back this long after sending it. */
export const REVOKE_WINDOW_MS = 120_000

const COPYABLE: readonly number[] = [MsgType.Text, MsgType.Image]
const DOWNLOADABLE: readonly number[] = [MsgType.Image, MsgType.Audio, MsgType.Video, MsgType.File]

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
  if (COPYABLE.includes(record.msg_type)) options.push({ key: 'copy', label: '复制' })
  if (canRevoke(record, uid, now)) options.push({ key: 'revoke', label: '撤回' })
  options.push({ key: 'quote', label: '回复' })
  options.push({ key: 'delete', label: '删除' })
  options.push({ key: 'multiSelect', label: '多选' })
  if (DOWNLOADABLE.includes(record.msg_type)) options.push({ key: 'download', label: '下载' })
  if (record.msg_type === MsgType.Image) options.push({ key: 'collect', label: '收藏' })
  return options
}
