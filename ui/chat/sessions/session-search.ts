// The session column's search: by the name the row shows, so a remark hides the original name.
import { displayName, type SessionRecord } from '../model/session-record'

export function searchSessions(items: SessionRecord[], text: string): SessionRecord[] {
  const needle = text.trim().toLowerCase()
  if (!needle) return items
  return items.filter((item) => displayName(item).toLowerCase().includes(needle))
}
