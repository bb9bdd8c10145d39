// The directory's members in the compact form the worker hands over: one array per field, rows
// already in the order shown. Arrays of plain strings and numbers cross from the worker several
// times faster than as many small objects, and the rows the view needs are made from them here.
import type { PersonnelItem } from '../api'
import { joinPath, pinyinOrder, type OrgMember } from './organize-model'

export interface MemberColumns {
  userIds: Float64Array
  genders: Float64Array
  nicknames: string[]
  avatars: string[]
  mottos: string[]
  remarks: string[]
  /** row i's positions, by sort, are entries positionStarts[i] up to positionStarts[i + 1] */
  positionStarts: Uint32Array
  positionNames: string[]
  positionSorts: Float64Array
  /** row i sits in department paths[pathIndexes[i]] ('' when the reply names none) */
  paths: string[]
  pathIndexes: Uint32Array
}

const text = (value: unknown): string => (typeof value === 'string' ? value : '')
const number = (value: unknown): number => (typeof value === 'number' ? value : 0)

/** The items of `items` as columns, rows in `order` (by default the nicknames' pinyin order). */
export function toMemberColumns(
  items: readonly PersonnelItem[],
  order: ArrayLike<number> = pinyinOrder(items.map((item) => text(item.nickname))),
): MemberColumns {
  const count = order.length
  const columns: MemberColumns = {
    userIds: new Float64Array(count),
    genders: new Float64Array(count),
    nicknames: new Array<string>(count),
    avatars: new Array<string>(count),
    mottos: new Array<string>(count),
    remarks: new Array<string>(count),
    positionStarts: new Uint32Array(count + 1),
    positionNames: [],
    positionSorts: new Float64Array(0),
    paths: [],
    pathIndexes: new Uint32Array(count),
  }
  const sorts: number[] = []
  // Thousands of members share a few hundred departments: each path is sent once.
  const pathIndex = new Map<string, number>()
  for (let row = 0; row < count; row++) {
    const item = items[order[row]]
    columns.userIds[row] = number(item.user_id)
    columns.genders[row] = number(item.gender)
    columns.nicknames[row] = text(item.nickname)
    columns.avatars[row] = text(item.avatar)
    columns.mottos[row] = text(item.motto)
    columns.remarks[row] = text(item.remark)
    const positions = Array.isArray(item.position_items) ? [...item.position_items] : []
    for (const position of positions.sort((a, b) => a.sort - b.sort)) {
      columns.positionNames.push(text(position.name))
      sorts.push(number(position.sort))
    }
    columns.positionStarts[row + 1] = sorts.length
    const dept = item.dept_item
    const path = dept ? joinPath(text(dept.ancestors), dept.dept_id) : ''
    let index = pathIndex.get(path)
    if (index === undefined) {
      index = columns.paths.push(path) - 1
      pathIndex.set(path, index)
    }
    columns.pathIndexes[row] = index
  }
  columns.positionSorts = Float64Array.from(sorts)
  return columns
}

/** The rows `from` up to `to` of `columns` as the view draws them. */
export function membersFromColumns(
  columns: MemberColumns,
  from = 0,
  to = columns.nicknames.length,
): OrgMember[] {
  const members = new Array<OrgMember>(to - from)
  for (let row = from; row < to; row++) {
    const positions = []
    for (let p = columns.positionStarts[row]; p < columns.positionStarts[row + 1]; p++) {
      positions.push({ name: columns.positionNames[p], sort: columns.positionSorts[p] })
    }
    members[row - from] = {
      user_id: columns.userIds[row],
      nickname: columns.nicknames[row],
      avatar: columns.avatars[row],
      gender: columns.genders[row],
      motto: columns.mottos[row],
      remark: columns.remarks[row],
      positions,
      path: columns.paths[columns.pathIndexes[row]],
    }
  }
  return members
}

/** The transferable buffers of `columns`, which the worker hands over instead of copying. */
export function columnBuffers(columns: MemberColumns): ArrayBuffer[] {
  return [
    columns.userIds,
    columns.genders,
    columns.positionStarts,
    columns.positionSorts,
    columns.pathIndexes,
  ].map((array) => array.buffer as ArrayBuffer)
}
