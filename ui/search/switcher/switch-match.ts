// How a typed text finds the quick switcher's entries: by substring of the name or remark, and by
// pinyin, full ("liming", "ming"), initials ("lm") or each syllable cut short ("chenyt", "limi"). Working out a name's pinyin takes pinyin-pro
// tens of microseconds, far too long for ten thousand entries on every keystroke, so each name's
// keys are made once (`nameKeys`, cached by text) and a keystroke only compares short strings.
import { pinyin } from 'pinyin-pro'

/** What the switcher offers; the kinds rank in this order after the conversations. */
export const EntryKind = { Talk: 1, Friend: 2, Group: 3, Colleague: 4 } as const
export type EntryKindValue = (typeof EntryKind)[keyof typeof EntryKind]

export interface SwitchEntry {
  kind: EntryKindValue
  talk_mode: number
  to_from_id: number
  name: string
  /** the user's remark for a friend; searched like the name */
  remark: string
  avatar: string
  /** a conversation's place in the session list, most recent first */
  recent?: number
}

export interface NameKeys {
  /** the text in lower case */
  lower: string
  /** the syllables (and Latin words) joined: "liming" */
  full: string
  /** the syllables (and Latin words) one by one */
  syllables: string[]
  /** where each syllable starts in `full` */
  starts: number[]
  /** the first letter of each syllable: "lm" */
  initials: string
}

export interface IndexedEntry {
  entry: SwitchEntry
  keys: NameKeys[]
}

const LATIN_WORD = /[a-z0-9]+/g

/** The pinyin keys of a text; Latin letters and digits count as words of their own. */
export function makeNameKeys(text: string): NameKeys {
  const lower = text.toLowerCase()
  const pieces = pinyin(text, {
    toneType: 'none',
    type: 'array',
    // Names mostly start with a surname: 单 reads shan there, not dan.
    mode: 'surname',
    surname: 'head',
    nonZh: 'consecutive',
  })
  // ü is typed as v ("lv" for 吕), the way every pinyin keyboard takes it.
  const syllables = pieces.flatMap(
    (piece) => piece.toLowerCase().replace(/ü/g, 'v').match(LATIN_WORD) ?? [],
  )
  const starts: number[] = []
  let full = ''
  for (const syllable of syllables) {
    starts.push(full.length)
    full += syllable
  }
  const initials = syllables.map((syllable) => syllable[0]).join('')
  return { lower, full, syllables, starts, initials }
}

// One entry per distinct text for the page's life: the same names come back on every opening.
const cache = new Map<string, NameKeys>()

export function nameKeys(text: string): NameKeys {
  let keys = cache.get(text)
  if (!keys) cache.set(text, (keys = makeNameKeys(text)))
  return keys
}

export function indexEntry(entry: SwitchEntry): IndexedEntry {
  const texts =
    entry.remark && entry.remark !== entry.name ? [entry.remark, entry.name] : [entry.name]
  return { entry, keys: texts.map(nameKeys) }
}

/**
 * Whether `query` from `at` on is typed as the syllables from `index` on, each cut to a prefix
 * of at least its first letter ("chenyt" for chen yu tong). Tries the longer cut first and
 * goes back to shorter ones ("xian" may be xi an or xian).
 */
function walks(syllables: readonly string[], index: number, query: string, at: number): boolean {
  if (at === query.length) return true
  const syllable = syllables[index]
  if (syllable === undefined || syllable[0] !== query[at]) return false
  let length = 1
  while (length < syllable.length && syllable[length] === query[at + length]) length++
  for (; length >= 1; length--) if (walks(syllables, index + 1, query, at + length)) return true
  return false
}

/** How well `query` (lower case, no blanks) fits one text's keys: lower is better, -1 not at all. */
function fit(keys: NameKeys, query: string): number {
  const at = keys.lower.indexOf(query)
  if (at === 0) return keys.lower.length === query.length ? 0 : 1
  if (at > 0) return 2
  const { full, starts, syllables } = keys
  if (full.startsWith(query)) return 3
  for (let i = 1; i < starts.length; i++) if (full.startsWith(query, starts[i])) return 4
  const initial = keys.initials.indexOf(query)
  if (initial === 0) return 5
  if (initial > 0) return 6
  if (walks(syllables, 0, query, 0)) return 7
  for (let i = 1; i < syllables.length; i++) if (walks(syllables, i, query, 0)) return 8
  return -1
}

/** Room for the order given below each group and fit: a rank stays one exact number. */
const ORDER_SPAN = 2 ** 32
const FIT_SPAN = 16

/**
 * The entries `typed` finds, best first, at most `limit`: the conversations of the session list
 * first (the better fit, then the more recent), then friends, groups and colleagues, each kind by
 * fit and then in the order given. Nothing typed gives the recent conversations.
 *
 * Only the best `limit` are kept while going through, rather than sorting every match: a single
 * letter matches thousands of names, and this runs on each keystroke.
 */
export function matchEntries(
  entries: readonly IndexedEntry[],
  typed: string,
  limit: number,
): IndexedEntry[] {
  const query = typed.toLowerCase().replace(/\s+/g, '')
  const ranks: number[] = []
  const best: IndexedEntry[] = []
  for (let i = 0; i < entries.length; i++) {
    const item = entries[i]
    const { kind, recent } = item.entry
    const group = recent !== undefined ? 0 : kind
    // Full of better ones than this entry could be at best: its keys need not be looked at.
    if (ranks.length === limit && group * FIT_SPAN * ORDER_SPAN >= ranks[limit - 1]) continue
    let found = query ? -1 : 0
    if (query) {
      for (const keys of item.keys) {
        const value = fit(keys, query)
        if (value >= 0 && (found < 0 || value < found)) found = value
      }
    } else if (recent === undefined) {
      continue
    }
    if (found < 0) continue
    const rank = (group * FIT_SPAN + found) * ORDER_SPAN + (recent ?? i)
    if (ranks.length === limit && rank >= ranks[limit - 1]) continue
    let at = ranks.length
    while (at > 0 && ranks[at - 1] > rank) at--
    ranks.splice(at, 0, rank)
    best.splice(at, 0, item)
    if (ranks.length > limit) {
      ranks.pop()
      best.pop()
    }
  }
  return best
}
