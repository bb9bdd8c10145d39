// What the quick switcher offers: the session list's conversations, then the friends, groups and
// colleagues that have none yet, each once; and their indexing in slices short enough that the
// page keeps answering while ten thousand names get their pinyin keys.
import type { SessionRecord } from '@/chat/model/session-record'
import { TalkMode, indexName } from '@/chat/model/talk-mode'
import { EntryKind, indexEntry, type IndexedEntry, type SwitchEntry } from './switch-match'

export interface DirectoryFriend {
  user_id: number
  nickname: string
  remark: string
  avatar: string
}

export interface DirectoryGroup {
  group_id: number
  group_name: string
  avatar: string
}

export interface DirectoryColleague {
  user_id: number
  nickname: string
  avatar: string
}

export interface Directory {
  friends: readonly DirectoryFriend[]
  groups: readonly DirectoryGroup[]
  colleagues: readonly DirectoryColleague[]
}

/** Each conversation once: as a session row when the list holds it, else as the first kind met. */
export function buildEntries(
  sessions: readonly SessionRecord[],
  { friends, groups, colleagues }: Directory,
): SwitchEntry[] {
  const entries: SwitchEntry[] = []
  const seen = new Set<string>()
  const add = (entry: SwitchEntry) => {
    const key = indexName(entry.talk_mode, entry.to_from_id)
    if (seen.has(key)) return
    seen.add(key)
    entries.push(entry)
  }
  sessions.forEach((session, recent) =>
    add({
      kind: EntryKind.Talk,
      talk_mode: session.talk_mode,
      to_from_id: session.to_from_id,
      name: session.name,
      remark: session.remark,
      avatar: session.avatar,
      recent,
    }),
  )
  for (const friend of friends)
    add({
      kind: EntryKind.Friend,
      talk_mode: TalkMode.Single,
      to_from_id: friend.user_id,
      name: friend.nickname,
      remark: friend.remark,
      avatar: friend.avatar,
    })
  for (const group of groups)
    add({
      kind: EntryKind.Group,
      talk_mode: TalkMode.Group,
      to_from_id: group.group_id,
      name: group.group_name,
      remark: '',
      avatar: group.avatar,
    })
  for (const colleague of colleagues)
    add({
      kind: EntryKind.Colleague,
      talk_mode: TalkMode.Single,
      to_from_id: colleague.user_id,
      name: colleague.nickname,
      remark: '',
      avatar: colleague.avatar,
    })
  return entries
}

/** How long one slice of indexing may hold the main thread. */
export const SLICE_MS = 8

export interface SliceTools {
  now: () => number
  /** Runs `next` as a task of its own, after what the page has waiting. */
  later: (next: () => void) => void
}

const browserSlices: SliceTools = {
  now: () => performance.now(),
  later: (next) => void setTimeout(next, 0),
}

/**
 * Indexes `entries` in slices of about SLICE_MS, handing everything indexed so far to `progress`
 * after each slice (in the order given, so the recent conversations come first). Answers the
 * function that stops it.
 */
export function indexInSlices(
  entries: readonly SwitchEntry[],
  progress: (indexed: readonly IndexedEntry[], done: boolean) => void,
  tools: SliceTools = browserSlices,
): () => void {
  const indexed: IndexedEntry[] = []
  let stopped = false
  const slice = () => {
    if (stopped) return
    const until = tools.now() + SLICE_MS
    while (indexed.length < entries.length) {
      indexed.push(indexEntry(entries[indexed.length]))
      if (tools.now() >= until) break
    }
    const done = indexed.length === entries.length
    progress(indexed, done)
    if (!done) tools.later(slice)
  }
  slice()
  return () => {
    stopped = true
  }
}
