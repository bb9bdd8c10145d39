// The organization's member list read from the service's reply and laid out as sorted columns.
// The directory does this in a worker (personnel-reader.worker.ts): for tens of thousands of
// members, parsing the reply and sorting the names each take longer than a frame.
import type { PersonnelItem } from '../api'
import { toMemberColumns, type MemberColumns } from './member-columns'

/** The members of a personnel-list reply; anything that is not a member is left out. */
export function readPersonnelReply(reply: unknown): MemberColumns {
  const items = (reply as { items?: unknown } | null)?.items
  const members = Array.isArray(items)
    ? (items.filter((item) => item !== null && typeof item === 'object') as PersonnelItem[])
    : []
  return toMemberColumns(members)
}
