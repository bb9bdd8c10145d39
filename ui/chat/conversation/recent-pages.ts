// The newest messages of the conversations left last, so that going back to one draws them at once
// while its newest page is asked for again. Only the last RECENT_PAGES conversations are kept, one
// page each; signing out reloads the page, which forgets them.
import { DeliveryStatus, type MessageRecord } from '../model/message-record'

export const RECENT_PAGES = 8

const pages = new Map<string, readonly MessageRecord[]>()

/** Keeps the newest `size` delivered records of the conversation `key` (oldest first). */
export function rememberPage(key: string, records: readonly MessageRecord[], size: number) {
  const delivered = records.filter((record) => record.status === DeliveryStatus.Sent)
  pages.delete(key)
  if (!key || delivered.length === 0) return
  pages.set(key, delivered.slice(-size))
  for (const oldest of pages.keys()) {
    if (pages.size <= RECENT_PAGES) break
    pages.delete(oldest)
  }
}

export function recentPage(key: string): readonly MessageRecord[] | undefined {
  return pages.get(key)
}

/**
 * The fresh records, each replaced by the one already shown when nothing about it changed: the
 * list then keeps the rows it drew for them.
 */
export function keepUnchanged(
  fresh: MessageRecord[],
  shown: readonly MessageRecord[],
): MessageRecord[] {
  if (shown.length === 0) return fresh
  const byId = new Map(shown.map((record) => [record.msg_id, record]))
  return fresh.map((record) => {
    const before = byId.get(record.msg_id)
    return before && JSON.stringify(before) === JSON.stringify(record) ? before : record
  })
}
