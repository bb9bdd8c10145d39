// The kinds of message the search can be narrowed to: those whose text it finds.
import { MsgType } from '@/chat/model/message-kinds'

export const SEARCH_KINDS: readonly { msgType: number; label: string }[] = [
  { msgType: 0, label: '全部' },
  { msgType: MsgType.Text, label: '文本' },
  { msgType: MsgType.Mixed, label: '图文' },
  { msgType: MsgType.File, label: '文件' },
  { msgType: MsgType.Code, label: '代码' },
  { msgType: MsgType.Forward, label: '转发' },
  { msgType: MsgType.Vote, label: '投票' },
  { msgType: MsgType.GroupNotice, label: '群公告' },
]

/** The label shown before a found message whose kind is not plain text. */
export function kindLabel(msgType: number): string {
  if (msgType === MsgType.Text || msgType === MsgType.Mixed) return ''
  const kind = SEARCH_KINDS.find((item) => item.msgType === msgType)
  return kind ? `[${kind.label}]` : ''
}
