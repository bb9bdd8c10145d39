// Release notes: the release-history file published beside the builds, with the copy inside the
// interface's own files as the fallback.
import dayjs from 'dayjs'
import relativeTime from 'dayjs/plugin/relativeTime'
import 'dayjs/locale/zh-cn'

dayjs.extend(relativeTime)

export type LineKind = 'fix' | 'feature' | 'note'

export interface ReleaseLine {
  text: string
  kind?: string
}

export interface ReleaseEntry {
  version: string
  pub_date: string
  lines: ReleaseLine[]
}

type FetchLike = (url: string, init?: RequestInit) => Promise<Response>

function isNonEmptyList(value: unknown): value is unknown[] {
  return Array.isArray(value) && value.length > 0
}

export function normalizeReleaseHistory(parsed: unknown): ReleaseEntry[] {
  const releases = (parsed as { releases?: unknown } | null)?.releases
  if (!Array.isArray(releases)) return []
  return releases.map((raw) => {
    const entry = (raw ?? {}) as Record<string, unknown>
    let lines: ReleaseLine[] = []
    if (isNonEmptyList(entry.lines)) lines = entry.lines as ReleaseLine[]
    else if (isNonEmptyList(entry.notes))
      lines = entry.notes.map((note) => ({ text: String(note), kind: 'note' }))
    return { version: String(entry.version ?? ''), pub_date: String(entry.pub_date ?? ''), lines }
  })
}

export function withTimestamp(url: string, now: number): string {
  return `${url}${url.includes('?') ? '&' : '?'}t=${now}`
}

/** The normalized list; any failure (network, status, body) gives the empty list. */
export async function fetchReleaseHistory(
  url: string,
  fetchFn: FetchLike = (u, init) => fetch(u, init),
  now: () => number = Date.now,
): Promise<ReleaseEntry[]> {
  try {
    const reply = await fetchFn(withTimestamp(url, now()), { cache: 'no-store' })
    if (!reply.ok) return []
    return normalizeReleaseHistory(await reply.json())
  } catch {
    return []
  }
}

/** The published history, else the built-in copy served from the page's origin. */
export async function loadReleaseHistory(
  releaseHostUrl: string,
  origin: string,
  fetchFn?: FetchLike,
  now?: () => number,
): Promise<ReleaseEntry[]> {
  const remote = releaseHostUrl
    ? await fetchReleaseHistory(`${releaseHostUrl}/downloads/release-history.json`, fetchFn, now)
    : []
  if (remote.length > 0) return remote
  return fetchReleaseHistory(`${origin}/release-history.json`, fetchFn, now)
}

const bare = (version: string) => version.replace(/^[vV]/, '')

export function findRelease(list: ReleaseEntry[], version: string): ReleaseEntry | undefined {
  if (!version) return undefined
  return list.find((entry) => bare(entry.version) === bare(version))
}

export function lineKind(line: ReleaseLine, index: number): LineKind {
  if (line.kind === undefined || line.kind === null || line.kind === '')
    return (['fix', 'feature', 'note'] as const)[index % 3]
  return line.kind === 'fix' || line.kind === 'feature' ? line.kind : 'note'
}

export function emptyNotesText(list: ReleaseEntry[], version: string): string {
  return list.length === 0 || !version ? '暂无远端更新日志' : '未找到与当前版本匹配的日志'
}

export function releaseDateText(entry: ReleaseEntry | undefined, now: number = Date.now()): string {
  if (!entry) return '—'
  const date = dayjs(entry.pub_date)
  return entry.pub_date && date.isValid() ? date.locale('zh-cn').from(dayjs(now)) : '—'
}
