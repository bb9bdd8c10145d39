// What the message list draws for one record: a centred system line or a bubble on the sender's
// side, and which view draws its content. The caller says whose messages count as own: the
// signed-in user in the conversation, 0 in a list of forwarded records so that every message is
// somebody else's.
import { decodeEntities } from '../model/entities'
import { GROUP_EVENT_KINDS, MsgType } from '../model/message-kinds'
import {
  DeliveryStatus,
  isCallLine,
  isSystemLine,
  type MessageRecord,
} from '../model/message-record'

/** What a revoked message shows instead of its content. */
const REVOKED_TEXT = '此消息已被撤回'

export type ChatRole = 'user' | 'assistant' | 'system'
export type ChatStatus = 'sending' | 'error' | 'sent'

export type MessageViewName =
  | 'TextMessage'
  | 'RtcCallLineMessage'
  | 'CodeMessage'
  | 'ImageMessage'
  | 'AudioMessage'
  | 'VideoMessage'
  | 'FileMessage'
  | 'ForwardMessage'
  | 'LoginMessage'
  | 'MixedMessage'
  | 'GroupNoticeMessage'
  | 'SysTextMessage'
  | 'SysTextTplMessage'
  | 'UnknownMessage'
  | 'VoteMessage'

interface ChatItemBase {
  record: MessageRecord
}

/** A centred line: plain text (a revoked message) or the kind's own view. */
export interface SystemChatItem extends ChatItemBase {
  placement: 'system'
  role: 'system'
  type: 'text' | 'custom'
  text: string
  view: MessageViewName
}

export interface BubbleChatItem extends ChatItemBase {
  placement: 'bubble'
  role: 'user' | 'assistant'
  view: MessageViewName
  status: ChatStatus
  quote: { quote_id: string; content: string } | undefined
}

export type ChatItem = SystemChatItem | BubbleChatItem

const VIEW_BY_KIND: Partial<Record<number, MessageViewName>> = {
  [MsgType.Text]: 'TextMessage',
  [MsgType.Code]: 'CodeMessage',
  [MsgType.Image]: 'ImageMessage',
  [MsgType.Audio]: 'AudioMessage',
  [MsgType.Video]: 'VideoMessage',
  [MsgType.File]: 'FileMessage',
  [MsgType.Forward]: 'ForwardMessage',
  [MsgType.Login]: 'LoginMessage',
  [MsgType.Mixed]: 'MixedMessage',
  [MsgType.GroupNotice]: 'GroupNoticeMessage',
  [MsgType.Vote]: 'VoteMessage',
  [MsgType.System]: 'SysTextMessage',
  ...Object.fromEntries(GROUP_EVENT_KINDS.map((kind) => [kind, 'SysTextTplMessage'])),
}

/** The view of a record's kind; location, card and kinds without a view are "unknown". */
export function messageViewOf(record: Pick<MessageRecord, 'msg_type' | 'extra'>): MessageViewName {
  if (isCallLine(record)) return 'RtcCallLineMessage'
  return VIEW_BY_KIND[record.msg_type] ?? 'UnknownMessage'
}

function statusOf(status: number | undefined): ChatStatus {
  if (status === DeliveryStatus.Sending) return 'sending'
  if (status === DeliveryStatus.Failed) return 'error'
  return 'sent'
}

export function toChatItem(record: MessageRecord, ownId: number): ChatItem {
  if (record.is_revoked === 1) {
    return {
      record,
      placement: 'system',
      role: 'system',
      type: 'text',
      text: REVOKED_TEXT,
      view: 'SysTextMessage',
    }
  }
  const view = messageViewOf(record)
  if (isSystemLine(record)) {
    return { record, placement: 'system', role: 'system', type: 'custom', text: '', view }
  }
  const quote = record.quote
  const hasQuote = quote !== null && typeof quote === 'object' && Object.keys(quote).length > 0
  return {
    record,
    placement: 'bubble',
    role: ownId > 0 && record.from_id === ownId ? 'user' : 'assistant',
    view,
    status: statusOf(record.status),
    quote: hasQuote
      ? {
          quote_id: String(quote.quote_id ?? ''),
          // The quoted text arrives escaped, as text contents do; it is shown as plain text.
          content: decodeEntities(String(quote.content ?? '')),
        }
      : undefined,
  }
}
