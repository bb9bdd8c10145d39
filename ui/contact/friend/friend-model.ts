// Friends and users as the contact book shows them: names, gender, mobile numbers, the filter of
// the friend list and the user detail with its defaults.
import type { ContactDetailReply, FriendItem } from '../api'

export const Gender = { Unset: 0, Male: 1, Female: 2, Unknown: 3 } as const

const GENDER_LABELS: Record<number, string> = { 0: '-', 1: '男', 2: '女', 3: '未知' }

export function genderLabel(gender: number): string {
  return GENDER_LABELS[gender] ?? '-'
}

/** The remark when one is set, else the friend's own nickname. */
export function displayName(friend: Pick<FriendItem, 'remark' | 'nickname'>): string {
  return friend.remark || friend.nickname
}

/**
 * Friends whose display name holds the text (letter case ignored) and, unless the group is 0,
 * who are filed in that group.
 */
export function filterFriends(
  friends: readonly FriendItem[],
  text: string,
  groupId: number,
): FriendItem[] {
  const needle = text.trim().toLowerCase()
  return friends.filter(
    (friend) =>
      (groupId === 0 || friend.group_id === groupId) &&
      displayName(friend).toLowerCase().includes(needle),
  )
}

/** The first run of eleven digits as "138 0013 8000"; anything else stays as it is. */
export function formatMobile(mobile: string): string {
  return mobile.replace(/\d{11}/, (digits) =>
    [digits.slice(0, 3), digits.slice(3, 7), digits.slice(7)].join(' '),
  )
}

/** Relation of a viewed user to the signed-in user. */
export const Relation = { Stranger: 1, Friend: 2, Other: 3 } as const

export type UserDetail = Required<ContactDetailReply>

export function normalizeDetail(reply: ContactDetailReply | null | undefined): UserDetail {
  const given = reply ?? {}
  const number = (value: unknown, fallback: number) =>
    value == null || value === '' || !Number.isFinite(Number(value)) ? fallback : Number(value)
  const text = (value: unknown) => (value == null ? '' : String(value))
  return {
    user_id: number(given.user_id, 0),
    avatar: text(given.avatar),
    gender: number(given.gender, 0),
    mobile: text(given.mobile),
    motto: text(given.motto),
    nickname: text(given.nickname),
    email: text(given.email),
    relation: number(given.relation, Relation.Stranger),
    contact_group_id: number(given.contact_group_id, 0),
    contact_remark: text(given.contact_remark),
    card_bag_img: text(given.card_bag_img),
  }
}
