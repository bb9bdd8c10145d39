// The card of a forwarded conversation: whose messages it holds, and a line per preview entry.

export interface ForwardPreviewEntry {
  nickname: string
  content: string
}

export function forwardEntries(records: unknown): ForwardPreviewEntry[] {
  if (!Array.isArray(records)) return []
  return records.map((entry) => {
    const item = (entry ?? {}) as Record<string, unknown>
    return { nickname: String(item.nickname ?? ''), content: String(item.content ?? '') }
  })
}

/** Each nickname once, in the order first seen, then " 的会话记录". */
export function forwardTitle(entries: readonly ForwardPreviewEntry[]): string {
  return `${[...new Set(entries.map((entry) => entry.nickname))].join('、')} 的会话记录`
}
