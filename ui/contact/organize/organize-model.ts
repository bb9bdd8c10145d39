// The organization directory as the view draws it: departments linked into a tree with their
// paths and breadcrumbs, and members with the path of their department, sorted and filtered.
import type { DepartmentItem } from '../api'

/** The department entry that stands for the whole enterprise. */
export const WHOLE_ENTERPRISE = -1

export interface DepartmentNode {
  key: number
  name: string
  count: number
  /** ids from the top down to the department itself, joined by commas; '' for the whole enterprise */
  path: string
  /** the names along the path, joined by " / " */
  breadcrumb: string
  children?: DepartmentNode[]
}

export interface OrgMember {
  user_id: number
  nickname: string
  avatar: string
  gender: number
  motto: string
  remark: string
  positions: { name: string; sort: number }[]
  path: string
}

export function joinPath(ancestors: string, id: number): string {
  return ancestors ? `${ancestors},${id}` : String(id)
}

export function departmentPath(dept: Pick<DepartmentItem, 'dept_id' | 'ancestors'>): string {
  return dept.dept_id === WHOLE_ENTERPRISE ? '' : joinPath(dept.ancestors ?? '', dept.dept_id)
}

/** Roots in list order, each department under its parent when the parent is listed too. */
export function buildDepartmentTree(items: DepartmentItem[]): DepartmentNode[] {
  const names = new Map(items.map((item) => [item.dept_id, item.dept_name]))
  const nodes = new Map<number, DepartmentNode>()
  for (const item of items) {
    const path = departmentPath(item)
    const breadcrumb = path
      .split(',')
      .filter((id) => id !== '' && names.has(Number(id)))
      .map((id) => names.get(Number(id)))
      .join(' / ')
    nodes.set(item.dept_id, {
      key: item.dept_id,
      name: item.dept_name,
      count: item.count,
      path,
      breadcrumb,
    })
  }
  const roots: DepartmentNode[] = []
  for (const item of items) {
    const node = nodes.get(item.dept_id)!
    const parent = item.parent_id !== item.dept_id ? nodes.get(item.parent_id) : undefined
    if (parent) (parent.children ??= []).push(node)
    else roots.push(node)
  }
  return roots
}

/** The header's path elements for a chosen department. */
export function headerPath(node: DepartmentNode): string[] {
  if (node.key === WHOLE_ENTERPRISE) return ['企业成员']
  return node.breadcrumb
    .split('/')
    .map((name) => name.trim())
    .filter(Boolean)
}

const collator = new Intl.Collator('zh-CN')

/**
 * The indexes of `names` in pinyin order (zh-CN collation: Han by pinyin, then Latin), equal
 * names in list order. Comparing twenty thousand names this way takes longer than a frame, so
 * the directory runs it in a worker (personnel-reader.worker.ts).
 */
export function pinyinOrder(names: readonly string[]): Uint32Array {
  const order = Uint32Array.from(names.keys())
  return order.sort((a, b) => collator.compare(names[a], names[b]) || a - b)
}

/** The nickname holds `search` as typed; the member sits in the chosen department or below it. */
export function filterMembers(
  members: readonly OrgMember[],
  search: string,
  path: string,
): OrgMember[] {
  return members.filter(
    (member) =>
      member.nickname.includes(search) &&
      (path === '' || member.path === path || member.path.startsWith(`${path},`)),
  )
}
