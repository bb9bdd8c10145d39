// Counts the objects of a page's JS heap by constructor, from a heap snapshot taken through the
// DevTools protocol, and tells which kinds grew between two censuses: the first question when a
// long session's heap creeps.
import { writeFileSync } from 'node:fs'
import type { Page } from '@playwright/test'

export interface Census {
  /** count and self size (bytes) of each kind: "object:Name", "closure:name", "string", ... */
  kinds: Map<string, { count: number; bytes: number }>
}

interface SnapshotMeta {
  node_fields: string[]
  node_types: [string[], ...unknown[]]
}

interface Snapshot {
  snapshot: { meta: SnapshotMeta }
  nodes: number[]
  strings: string[]
}

/** Objects and closures by their constructor or function name; everything else by its type. */
export function censusOf(snapshot: Snapshot): Census {
  const fields = snapshot.snapshot.meta.node_fields
  const types = snapshot.snapshot.meta.node_types[0]
  const width = fields.length
  const typeAt = fields.indexOf('type')
  const nameAt = fields.indexOf('name')
  const sizeAt = fields.indexOf('self_size')
  const kinds = new Map<string, { count: number; bytes: number }>()
  for (let i = 0; i < snapshot.nodes.length; i += width) {
    const type = types[snapshot.nodes[i + typeAt]!] ?? 'unknown'
    const named = type === 'object' || type === 'closure' || type === 'native'
    const kind = named ? `${type}:${snapshot.strings[snapshot.nodes[i + nameAt]!]}` : type
    const entry = kinds.get(kind) ?? { count: 0, bytes: 0 }
    entry.count += 1
    entry.bytes += snapshot.nodes[i + sizeAt]!
    kinds.set(kind, entry)
  }
  return { kinds }
}

/**
 * Takes a snapshot of the page's heap (after a forced collection) and counts it; with `saveAs`
 * the snapshot is also written there, to be opened in the browser's developer tools.
 */
export async function takeCensus(page: Page, saveAs?: string): Promise<Census> {
  const cdp = await page.context().newCDPSession(page)
  const chunks: string[] = []
  cdp.on('HeapProfiler.addHeapSnapshotChunk', ({ chunk }) => chunks.push(chunk))
  await cdp.send('HeapProfiler.enable')
  await cdp.send('HeapProfiler.collectGarbage')
  await cdp.send('HeapProfiler.takeHeapSnapshot', { reportProgress: false })
  await cdp.send('HeapProfiler.disable')
  await cdp.detach()
  const text = chunks.join('')
  if (saveAs) writeFileSync(saveAs, text)
  return censusOf(JSON.parse(text) as Snapshot)
}

/** The kinds whose self size grew most from `before` to `after`, largest growth first. */
export function growth(before: Census, after: Census, top = 15): string[] {
  return [...after.kinds]
    .map(([kind, now]) => {
      const then = before.kinds.get(kind) ?? { count: 0, bytes: 0 }
      return { kind, count: now.count - then.count, bytes: now.bytes - then.bytes }
    })
    .sort((a, b) => b.bytes - a.bytes)
    .slice(0, top)
    .map(
      ({ kind, count, bytes }) =>
        `${(bytes / 1024).toFixed(0).padStart(7)} KB ${String(count).padStart(7)} × ${kind}`,
    )
}
