import { describe, expect, it } from 'vitest'
import type { DepartmentItem, PersonnelItem } from '../api'
import { buildDepartmentTree, filterMembers, headerPath, pinyinOrder } from './organize-model'
import { membersFromColumns, toMemberColumns } from './member-columns'
import { readPersonnelReply } from './personnel-reply'

const toOrgMembers = (items: PersonnelItem[]) => membersFromColumns(toMemberColumns(items))

const dept = (dept_id: number, parent_id: number, dept_name: string, ancestors: string) =>
  ({ dept_id, parent_id, dept_name, ancestors, count: 0 }) as DepartmentItem

const departments = [
  dept(-1, 0, '示例科技', ''),
  dept(1, -1, '研发中心', '-1'),
  dept(12, -1, '市场部', '-1'),
  dept(3, 1, '后端组', '-1,1'),
  dept(9, 40, '外部门', '-1,40'),
]

const person = (user_id: number, nickname: string, dept_id: number, ancestors: string) =>
  ({
    user_id,
    nickname,
    avatar: '',
    gender: 0,
    motto: '',
    dept_item: { dept_id, ancestors },
  }) as PersonnelItem

describe('department tree', () => {
  const roots = buildDepartmentTree(departments)

  it('nests departments under listed parents and keeps the others as roots', () => {
    expect(roots.map((node) => node.key)).toEqual([-1, 9])
    const whole = roots[0]
    expect(whole.children?.map((node) => node.key)).toEqual([1, 12])
    const backend = whole.children![0].children![0]
    expect(backend).toMatchObject({
      key: 3,
      path: '-1,1,3',
      breadcrumb: '示例科技 / 研发中心 / 后端组',
    })
    expect(roots[1].breadcrumb).toBe('示例科技 / 外部门')
  })

  it('heads the whole enterprise as 企业成员 and a department by its names', () => {
    expect(whole(roots).path).toBe('')
    expect(headerPath(whole(roots))).toEqual(['企业成员'])
    expect(headerPath(whole(roots).children![0].children![0])).toEqual([
      '示例科技',
      '研发中心',
      '后端组',
    ])
  })
})

function whole(roots: ReturnType<typeof buildDepartmentTree>) {
  return roots[0]
}

describe('members', () => {
  const members = toOrgMembers([
    person(1, '张伟', 3, '-1,1'),
    person(2, 'Alice', 12, '-1'),
    person(3, '李明', 1, '-1'),
    person(4, '张伟', 1, '-1'),
    person(5, '阿强', 9, '-1,40'),
  ])

  it('sorts by nickname in zh-CN order (Han by pinyin, then Latin), equal names in reply order', () => {
    expect(members.map((m) => m.user_id)).toEqual([5, 3, 1, 4, 2])
  })

  it('orders by index exactly as a stable sort of the names themselves', () => {
    // Many equal names among Han, Latin and empty ones: ties must keep the list order.
    const names = Array.from(
      { length: 500 },
      (_, i) => ['李', '王', 'Alice', 'alice', '阿强', ''][i % 6] + ['子涵', ''][i % 2] + (i % 7),
    )
    const collator = new Intl.Collator('zh-CN')
    const sorted = names
      .map((name, index) => ({ name, index }))
      .sort((a, b) => collator.compare(a.name, b.name))
      .map((entry) => entry.index)
    expect(Array.from(pinyinOrder(names))).toEqual(sorted)
  })

  it.each([
    ['the whole enterprise', '', '', [5, 3, 1, 4, 2]],
    [
      'a department and those below it, not one whose id merely starts alike',
      '-1,1',
      '',
      [3, 1, 4],
    ],
    ['department 12', '-1,12', '', [2]],
    ['a nickname part, letter case counting', '', 'alice', []],
    ['a nickname part within a department', '-1,1', '张', [1, 4]],
  ])('filters %s', (_, path, search, ids) => {
    expect(filterMembers(members, search, path).map((m) => m.user_id)).toEqual(ids)
  })

  it('orders positions by sort', () => {
    const [member] = toOrgMembers([
      {
        ...person(1, '甲', 1, '-1'),
        position_items: [
          { name: '工程师', sort: 6 },
          { name: '组长', sort: 4 },
        ],
      },
    ])
    expect(member.positions.map((p) => p.name)).toEqual(['组长', '工程师'])
  })
})

describe('the personnel reply', () => {
  it('reads its members and nothing from a reply without them', () => {
    const items = [person(7, '王五', 3, '-1,1'), null, 'x', person(8, '赵六', 12, '-1')]
    expect(membersFromColumns(readPersonnelReply({ items })).map((m) => m.user_id)).toEqual([7, 8])
    for (const reply of [null, {}, { items: 'x' }, [1, 2], 'text']) {
      expect(membersFromColumns(readPersonnelReply(reply))).toEqual([])
    }
  })

  it('makes the same rows whichever part of the columns is read', () => {
    const columns = toMemberColumns([
      { ...person(1, '甲', 1, '-1'), position_items: [{ name: '组长', sort: 1 }] },
      person(2, '乙', 3, '-1,1'),
      { ...person(3, '丙', 9, '-1,40'), dept_item: undefined },
    ])
    const whole = membersFromColumns(columns)
    expect([...membersFromColumns(columns, 0, 1), ...membersFromColumns(columns, 1)]).toEqual(whole)
    // 丙 (bing), 甲 (jia), 乙 (yi)
    expect(whole.map((m) => [m.user_id, m.path, m.positions.length])).toEqual([
      [3, '', 0],
      [1, '-1,1', 1],
      [2, '-1,1,3', 0],
    ])
  })
})
