// The message kinds: numeric code, the send type of a send request, and the one-line summary the
// session list shows for the kind.

export const MsgType = {
  Text: 1,
  Code: 2,
  Image: 3,
  Audio: 4,
  Video: 5,
  File: 6,
  Location: 7,
  Card: 8,
  Forward: 9,
  Login: 10,
  Vote: 11,
  Mixed: 12,
  GroupNotice: 13,
  System: 1000,
  GroupCreate: 1101,
  GroupJoin: 1102,
  GroupQuit: 1103,
  GroupKick: 1104,
  MessageRevoke: 1105,
  GroupDismiss: 1106,
  GroupMute: 1107,
  GroupUnmute: 1108,
  MemberMute: 1109,
  MemberUnmute: 1110,
} as const

/** Group events that change who is in the group or who may speak in it. */
export const MEMBER_CHANGE_KINDS: readonly number[] = [
  MsgType.GroupJoin,
  MsgType.GroupQuit,
  MsgType.GroupKick,
  MsgType.GroupMute,
  MsgType.GroupUnmute,
  MsgType.MemberMute,
  MsgType.MemberUnmute,
]

/** Every group event: the group's creation and its member changes. */
export const GROUP_EVENT_KINDS: readonly number[] = [MsgType.GroupCreate, ...MEMBER_CHANGE_KINDS]

export type MsgTypeValue = (typeof MsgType)[keyof typeof MsgType]

/** Kinds at or above this code are system kinds, drawn as centred lines rather than bubbles. */
export const FIRST_SYSTEM_KIND = 1000

/** The `type` text of a send request, for the kinds that can be sent. */
export const SEND_TYPES: Partial<Record<number, string>> = {
  [MsgType.Text]: 'text',
  [MsgType.Code]: 'code',
  [MsgType.Image]: 'image',
  [MsgType.Audio]: 'audio',
  [MsgType.Video]: 'video',
  [MsgType.File]: 'file',
  [MsgType.Location]: 'location',
  [MsgType.Card]: 'card',
  [MsgType.Forward]: 'forward',
  [MsgType.Login]: 'login',
  [MsgType.Vote]: 'vote',
  [MsgType.Mixed]: 'mixed',
}

export const KIND_SUMMARIES: Record<number, string> = {
  [MsgType.Text]: '[文本消息]',
  [MsgType.Code]: '[代码消息]',
  [MsgType.Image]: '[图片消息]',
  [MsgType.Audio]: '[语音消息]',
  [MsgType.Video]: '[视频消息]',
  [MsgType.File]: '[文件消息]',
  [MsgType.Location]: '[位置消息]',
  [MsgType.Card]: '[名片消息]',
  [MsgType.Forward]: '[转发消息]',
  [MsgType.Login]: '[登录消息]',
  [MsgType.Vote]: '[投票消息]',
  [MsgType.Mixed]: '[图文消息]',
  [MsgType.GroupNotice]: '[群公告]',
  [MsgType.System]: '[系统消息]',
  [MsgType.GroupCreate]: '[创建群消息]',
  [MsgType.GroupJoin]: '[加入群消息]',
  [MsgType.GroupQuit]: '[退出群消息]',
  [MsgType.GroupKick]: '[踢出群消息]',
  [MsgType.MessageRevoke]: '[撤回消息]',
  [MsgType.GroupDismiss]: '[群解散消息]',
  [MsgType.GroupMute]: '[群禁言消息]',
  [MsgType.GroupUnmute]: '[群解除禁言消息]',
  [MsgType.MemberMute]: '[群成员禁言消息]',
  [MsgType.MemberUnmute]: '[群成员解除禁言消息]',
}

/** Shown for a code this client does not know, so that a newer service never leaves a blank. */
export const UNKNOWN_KIND_SUMMARY = '[未知消息]'

export function kindSummary(msgType: number): string {
  return KIND_SUMMARIES[msgType] ?? UNKNOWN_KIND_SUMMARY
}
