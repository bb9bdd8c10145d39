// The lines of group events: a template per kind, the acting user in place of {0} and the users
// acted on, joined by "、", in place of {1}. Names stay data: the view draws them as text.
import { MsgType } from '../model/message-kinds'

const TEMPLATES: Partial<Record<number, string>> = {
  [MsgType.GroupCreate]: '{0} 创建了群聊，并邀请了 {1} 加入',
  [MsgType.GroupJoin]: '{0} 邀请了 {1} 加入群聊',
  [MsgType.GroupQuit]: '{0} 退出了群聊',
  [MsgType.GroupKick]: '{0} 将 {1} 踢出群聊',
  [MsgType.GroupMute]: '{0} 已开启全员禁言',
  [MsgType.GroupUnmute]: '{0} 已关闭全员禁言',
  [MsgType.MemberMute]: '{0} 将 {1} 禁言',
  [MsgType.MemberUnmute]: '{0} 将 {1} 解除禁言',
}

export type EventPiece = { text: string } | { uid: number; nickname: string }

function user(value: unknown, idKey: string, nameKey: string): EventPiece {
  const entry = (value ?? {}) as Record<string, unknown>
  return { uid: Number(entry[idKey]) || 0, nickname: String(entry[nameKey] ?? '') }
}

/** The pieces of a group event's line, or undefined for a kind without a template. */
export function groupEventPieces(
  msgType: number,
  extra: Record<string, unknown>,
): EventPiece[] | undefined {
  const template = TEMPLATES[msgType]
  if (!template) return undefined
  const owner = user(extra, 'owner_id', 'owner_name')
  const members = (Array.isArray(extra.members) ? extra.members : []).map((member) =>
    user(member, 'user_id', 'nickname'),
  )
  const listed: EventPiece[] = members.flatMap((member, i) =>
    i === 0 ? [member] : [{ text: '、' }, member],
  )
  return template
    .split(/(\{[01]\})/)
    .filter((part) => part !== '')
    .flatMap((part) => (part === '{0}' ? [owner] : part === '{1}' ? listed : [{ text: part }]))
}
