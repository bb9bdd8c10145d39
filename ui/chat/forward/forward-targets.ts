// The rows of the forward target picker: friends and groups in one shape, checks kept by kind
// and id (a friend and a group may share an id), filtered by the search text.
import type { MessageSendRequest } from '../api'

export const TargetType = { Friend: 1, Group: 2 } as const
export type TargetTypeValue = (typeof TargetType)[keyof typeof TargetType]

export interface TargetEntry {
  id: number
  avatar: string
  type: TargetTypeValue
  name: string
  /** what the search looks in: a friend's remark then nickname; a group's name */
  keyword: string
  remark: string
  checked: boolean
}

export interface ForwardFriend {
  user_id: number
  avatar: string
  nickname: string
  remark: string
}

export interface ForwardGroup {
  group_id: number
  avatar: string
  group_name: string
}

export function friendEntry(friend: ForwardFriend): TargetEntry {
  const remark = friend.remark ?? ''
  const name = friend.nickname ?? ''
  return {
    id: friend.user_id,
    avatar: friend.avatar ?? '',
    type: TargetType.Friend,
    name,
    keyword: remark + name,
    remark,
    checked: false,
  }
}

export function groupEntry(group: ForwardGroup): TargetEntry {
  const name = group.group_name ?? ''
  return {
    id: group.group_id,
    avatar: group.avatar ?? '',
    type: TargetType.Group,
    name,
    keyword: name,
    remark: '',
    checked: false,
  }
}

export const targetKey = (entry: Pick<TargetEntry, 'type' | 'id'>) => `${entry.type}:${entry.id}`

export function matching(entries: readonly TargetEntry[], search: string): TargetEntry[] {
  const text = search.trim()
  return text ? entries.filter((entry) => entry.keyword.includes(text)) : [...entries]
}

export type ForwardAction = 1 | 2

/** One request forwards the chosen messages to every chosen friend and group. */
export function forwardRequest(
  from: Pick<MessageSendRequest, 'talk_mode' | 'to_from_id'>,
  action: ForwardAction,
  msgIds: readonly string[],
  targets: readonly Pick<TargetEntry, 'type' | 'id'>[],
): MessageSendRequest {
  return {
    type: 'forward',
    talk_mode: from.talk_mode,
    to_from_id: from.to_from_id,
    body: {
      action,
      msg_ids: [...msgIds],
      user_ids: targets.filter((t) => t.type === TargetType.Friend).map((t) => t.id),
      group_ids: targets.filter((t) => t.type === TargetType.Group).map((t) => t.id),
    },
  }
}
