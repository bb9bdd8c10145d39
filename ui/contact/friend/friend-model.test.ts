import { describe, expect, it } from 'vitest'
import type { FriendItem } from '../api'
import { filterFriends, formatMobile, normalizeDetail } from './friend-model'
import { FriendGroupRows, MAX_FRIEND_GROUPS } from './friend-group-rows'

const friend = (user_id: number, nickname: string, remark: string, group_id = 0): FriendItem => ({
  user_id,
  nickname,
  remark,
  group_id,
  avatar: '',
  gender: 0,
  motto: '',
})

describe('friend list filter', () => {
  const friends = [
    friend(1, 'Alice Wong', 'Boss', 3),
    friend(2, 'Bob', '', 4),
    friend(3, 'Carl', ''),
  ]
  it.each([
    ['', 0, [1, 2, 3]],
    ['boss', 0, [1]],
    ['alice', 0, []], // the remark hides the nickname
    ['BOB', 0, [2]],
    ['', 4, [2]],
    ['boss', 4, []],
  ])('%j in group %i shows %j', (text, groupId, ids) => {
    expect(filterFriends(friends, text, groupId).map((f) => f.user_id)).toEqual(ids)
  })
})

describe('mobile numbers on the card', () => {
  it.each([
    ['13800138000', '138 0013 8000'],
    ['1380013800', '1380013800'],
    ['138001380001', '138 0013 80001'],
    ['+8613800138000', '+861 3800 138000'],
    ['tel 13800138000 home', 'tel 138 0013 8000 home'],
  ])('%s is shown as %s', (given, shown) => expect(formatMobile(given)).toBe(shown))
})

it('a missing or broken detail gives the card its defaults (a stranger)', () => {
  expect(normalizeDetail({ user_id: 'x' as never, relation: undefined, nickname: 'Eve' })).toEqual(
    expect.objectContaining({ user_id: 0, relation: 1, nickname: 'Eve', contact_remark: '' }),
  )
})

describe('friend-group editor rows', () => {
  it('leaves out "all friends", numbers rows in order and keeps the numbers when dragged', () => {
    const editor = new FriendGroupRows()
    editor.load([
      { id: 0, name: '全部', count: 9 },
      { id: 5, name: 'Work', count: 2 },
      { id: 6, name: 'Home', count: 0 },
    ])
    expect(editor.rows.map((r) => [r.id, r.sort])).toEqual([
      [5, 1],
      [6, 2],
    ])
    editor.add()
    editor.rows = [editor.rows[2], editor.rows[0], editor.rows[1]] // a drag
    editor.remove(1)
    expect(editor.rows.map((r) => [r.id, r.name, r.sort])).toEqual([
      [0, '', 3],
      [6, 'Home', 2],
    ])
  })

  it('starts with one blank row, refuses blank names and a ninth group', () => {
    const editor = new FriendGroupRows()
    editor.load([])
    expect(editor.rows).toEqual([{ id: 0, name: '', count: 0, sort: 1 }])
    expect(editor.canSave).toBe(false)
    editor.rows[0].name = '   '
    expect(editor.canSave).toBe(false)
    editor.rows[0].name = 'A'
    expect(editor.canSave).toBe(true)
    while (editor.add());
    expect(editor.rows).toHaveLength(MAX_FRIEND_GROUPS)
    expect(editor.canAdd).toBe(false)
  })
})
