import { createPinia, setActivePinia } from 'pinia'
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { ApiError } from '@/core/api-error'
import { fetchGroupNoSpeak, fetchGroupRemoveMember, type GroupMember } from '../api'
import {
  filterGroups,
  groupTabCounts,
  Leader,
  memberMenu,
  roleOf,
  searchMembers,
} from './group-model'
import { createMemberActions } from './member-actions'

vi.mock('../api', () => ({
  fetchGroupNoSpeak: vi.fn(),
  fetchGroupRemoveMember: vi.fn(),
  fetchGroupHandover: vi.fn(),
  fetchGroupAssignAdmin: vi.fn(),
}))

const member = (user_id: number, leader: number, nickname = `m${user_id}`, remark = '') =>
  ({ user_id, leader, nickname, remark, is_mute: 0, avatar: '', gender: 0 }) as GroupMember

describe('group list', () => {
  const groups = [
    { group_id: 1, group_name: 'Alpha Team', creator_id: 7, avatar: '', profile: '' },
    { group_id: 2, group_name: 'beta', creator_id: 8, avatar: '', profile: '' },
    { group_id: 3, group_name: 'Gamma', creator_id: 9, avatar: '', profile: '' },
  ]
  it('counts created and joined so that they add up to all', () => {
    expect(groupTabCounts(groups, 7)).toEqual({ all: 3, created: 1, joined: 2 })
  })
  it.each([
    ['all', '', [1, 2, 3]],
    ['created', '', [1]],
    ['joined', '', [2, 3]],
    ['all', 'TEAM', [1]],
    ['joined', 'alpha', []],
  ] as const)('tab %s with %j shows %j', (tab, text, ids) => {
    expect(filterGroups(groups, tab, text, 7).map((g) => g.group_id)).toEqual(ids)
  })
})

describe('members', () => {
  const members = [member(1, 1, 'Owner'), member(2, 2, 'a.b (x)'), member(3, 3, 'Ab', 'card.x')]

  it('finds roles by user id and searches nickname or card literally, case counting', () => {
    expect(roleOf(members, 2)).toBe(Leader.Admin)
    expect(roleOf(members, 99)).toBeUndefined()
    expect(searchMembers(members, '(x)').map((m) => m.user_id)).toEqual([2])
    expect(searchMembers(members, '.').map((m) => m.user_id)).toEqual([2, 3])
    expect(searchMembers(members, 'ab').map((m) => m.user_id)).toEqual([])
  })

  it.each([
    ['the owner row, for anybody', member(1, 1), Leader.Owner, []],
    ['a member, for a plain member', member(3, 3), Leader.Member, []],
    [
      'another administrator, for an administrator',
      member(2, 2),
      Leader.Admin,
      ['card', 'mute', 'remove', 'batch'],
    ],
    [
      'an administrator, for the owner',
      member(2, 2),
      Leader.Owner,
      ['card', 'mute', 'remove', 'batch', 'handover', 'admin-revoke'],
    ],
    [
      'a muted member, for the owner',
      { ...member(3, 3), is_mute: 1 },
      Leader.Owner,
      ['card', 'unmute', 'remove', 'batch', 'handover', 'admin-assign'],
    ],
  ])('menu of %s', (_, target, role, keys) => {
    expect(memberMenu(target, role).map((e) => e.key)).toEqual(keys)
  })
})

describe('member actions', () => {
  beforeEach(() => {
    setActivePinia(createPinia())
    window.$message = { error: vi.fn(), success: vi.fn() } as never
  })

  it('refuse a second confirmation while one runs, and keep the dialog open on failure', async () => {
    const reload = vi.fn()
    const actions = createMemberActions(5, reload)
    let answer!: (value: Record<string, never>) => void
    vi.mocked(fetchGroupNoSpeak).mockReturnValueOnce(new Promise((resolve) => (answer = resolve)))
    const first = actions.run('mute', member(3, 3))
    expect(await actions.run('remove', member(2, 2))).toBe(false)
    expect(fetchGroupRemoveMember).not.toHaveBeenCalled()
    answer({})
    expect(await first).toBe(true)
    expect(fetchGroupNoSpeak).toHaveBeenCalledWith(
      { group_id: 5, user_id: 3, action: 1 },
      undefined,
    )
    expect(reload).toHaveBeenCalledTimes(1)

    vi.mocked(fetchGroupRemoveMember).mockRejectedValueOnce(new ApiError(403, '无权限'))
    expect(await actions.run('remove', member(2, 2))).toBe(false)
    expect(fetchGroupRemoveMember).toHaveBeenCalledWith({ group_id: 5, user_ids: [2] }, undefined)
    expect(reload).toHaveBeenCalledTimes(1)
  })
})
