// The rows of the friend-group editor. Each row gets a running `sort` number when it is loaded or
// added, which tells rows apart; dragging moves rows without renumbering them.
import type { FriendGroupItem, FriendGroupRow } from '../api'

export const MAX_FRIEND_GROUPS = 8

export class FriendGroupRows {
  rows: FriendGroupRow[] = []
  private nextSort = 1

  /** The groups of the reply (the "all friends" entry 0 left out), or one blank row. */
  load(items: readonly FriendGroupItem[]): void {
    this.rows = []
    this.nextSort = 1
    for (const item of items) {
      if (item.id) this.push({ id: item.id, name: item.name, count: item.count })
    }
    if (this.rows.length === 0) this.add()
  }

  get canAdd(): boolean {
    return this.rows.length < MAX_FRIEND_GROUPS
  }

  get canSave(): boolean {
    return this.rows.every((row) => row.name.trim() !== '')
  }

  add(): boolean {
    if (!this.canAdd) return false
    this.push({ id: 0, name: '', count: 0 })
    return true
  }

  remove(sort: number): void {
    this.rows = this.rows.filter((row) => row.sort !== sort)
  }

  private push(row: Omit<FriendGroupRow, 'sort'>): void {
    this.rows.push({ ...row, sort: this.nextSort++ })
  }
}
