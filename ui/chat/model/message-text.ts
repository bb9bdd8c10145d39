// A plain-text view of any message record, for places that show a message as one line of text.
import { decodeEntities } from './entities'
import { messageSummary, type MessageRecord } from './message-record'
import { MsgType, kindSummary } from './message-kinds'

export const REVOKED_TEXT = '此消息已被撤回'

/** Texts of the kinds that carry one, entity-decoded; the kind's summary for the others. */
export function messagePlainText(record: MessageRecord): string {
  if (record.is_revoked === 1) return REVOKED_TEXT
  const extra = record.extra
  switch (record.msg_type) {
    case MsgType.Text:
      return decodeEntities(messageSummary(record))
    case MsgType.Code:
      return String(extra.code ?? '')
    case MsgType.GroupNotice:
      return `${kindSummary(record.msg_type)} ${String(extra.title ?? '')}`
    case MsgType.System:
      return String(extra.content ?? '')
    case MsgType.File:
      return `${kindSummary(record.msg_type)} ${String(extra.name ?? '')}`
    default:
      return kindSummary(record.msg_type)
  }
}
