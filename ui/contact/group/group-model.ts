// Groups as the contacts section shows them: the list's tabs and search, members' roles, the
// member search and which member actions the signed-in user is offered.
import type { GroupMember, GroupSummary } from '../api'

export const Leader = { Owner: 1, Admin: 2, Member: 3 } as const

export type GroupTab = 'all' | 'created' | 'joined'

export function groupTabCounts(groups: GroupSummary[], uid: number): Record<GroupTab, number> {
  const created = groups.filter((group) => Number(group.creator_id) === uid).length
  return { all: groups.length, created, joined: groups.length - created }
}

/** Groups of the tab whose name holds the text, letter case ignored. */
export function filterGroups(
  groups: GroupSummary[],
  tab: GroupTab,
  text: string,
  uid: number,
): GroupSummary[] {
  const needle = text.trim().toLowerCase()
  return groups.filter((group) => {
    const mine = Number(group.creator_id) === uid
    if ((tab === 'created' && !mine) || (tab === 'joined' && mine)) return false
    return (group.group_name ?? '').toLowerCase().includes(needle)
  })
}

/** The signed-in user's role, or undefined when the user is not among the members. */
export function roleOf(members: GroupMember[], uid: number): number | undefined {
  const me = members.find((member) => Number(member.user_id) === uid)
  return me ? Number(me.leader) : undefined
}

/** Members whose nickname or group card holds the text as typed (letter case counting). */
export function searchMembers(members: GroupMember[], text: string): GroupMember[] {
  const needle = text.trim()
  if (!needle) return members
  return members.filter(
    (member) => (member.nickname ?? '').includes(needle) || (member.remark ?? '').includes(needle),
  )
}

export type MemberActionKey =
  'card' | 'mute' | 'unmute' | 'remove' | 'batch' | 'handover' | 'admin-assign' | 'admin-revoke'

export interface MemberMenuEntry {
  key: MemberActionKey
  label: string
}

/**
 * The context menu of a member for a user of role `myRole`; none for the owner's row. Owners and
 * administrators manage members; only the owner hands over the group or changes administrators.
 */
export function memberMenu(member: GroupMember, myRole: number | undefined): MemberMenuEntry[] {
  if (Number(member.leader) === Leader.Owner) return []
  if (myRole !== Leader.Owner && myRole !== Leader.Admin) return []
  const entries: MemberMenuEntry[] = [
    { key: 'card', label: '查看成员' },
    Number(member.is_mute) === 1
      ? { key: 'unmute', label: '解除禁言' }
      : { key: 'mute', label: '禁止发言' },
    { key: 'remove', label: '删除成员' },
    { key: 'batch', label: '批量删除' },
  ]
  if (myRole === Leader.Owner) {
    entries.push({ key: 'handover', label: '转让群主' })
    entries.push(
      Number(member.leader) === Leader.Admin
        ? { key: 'admin-revoke', label: '管理权限(解除)' }
        : { key: 'admin-assign', label: '管理权限(分配)' },
    )
  }
  return entries
}
