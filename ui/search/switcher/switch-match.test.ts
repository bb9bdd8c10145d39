import { describe, expect, it } from 'vitest'
import { normalizeSession } from '@/chat/model/session-record'
import { buildEntries, indexInSlices, SLICE_MS } from './switch-entries'
import { EntryKind, indexEntry, makeNameKeys, matchEntries, type SwitchEntry } from './switch-match'

const entry = (name: string, extra: Partial<SwitchEntry> = {}): SwitchEntry => ({
  kind: EntryKind.Friend,
  talk_mode: 1,
  to_from_id: 0,
  name,
  remark: '',
  avatar: '',
  ...extra,
})

const names = (entries: SwitchEntry[], typed: string, limit = 20) =>
  matchEntries(entries.map(indexEntry), typed, limit).map(({ entry }) => entry.remark || entry.name)

describe('the quick switcher finds', () => {
  const people = [
    entry('李明'),
    entry('王小明'),
    entry('黎敏'),
    entry('张伟', { remark: '老张' }),
    entry('单田芳'),
    entry('Q3报表小组', { kind: EntryKind.Group, talk_mode: 2 }),
    entry('Alice Wang'),
    entry('吕敏'),
  ]

  it.each([
    ['substring of the name', '小明', ['王小明']],
    ['full pinyin', 'liming', ['李明']],
    ['full pinyin typed so far', 'shantia', ['单田芳']],
    ['full pinyin from a later syllable', 'xiaoming', ['王小明']],
    ['initials', 'lm', ['李明', '黎敏', '吕敏']],
    ['initials inside the name', 'xm', ['王小明']],
    ['a surname read as a surname', 'shantian', ['单田芳']],
    ['the remark and the name behind it', '老张', ['老张']],
    ['the name behind a remark', 'zhangwei', ['老张']],
    ['Latin case-insensitively', 'ALICE', ['Alice Wang']],
    ['a Latin word inside the name', 'wang', ['Alice Wang', '王小明']],
    ['mixed Latin and Han', 'q3baob', ['Q3报表小组']],
    ['ü typed as v', 'lvmin', ['吕敏']],
    ['blanks ignored', 'l m', ['李明', '黎敏', '吕敏']],
    ['each syllable cut short', 'wxiaom', ['王小明']],
    ['full and initials mixed', 'shantf', ['单田芳']],
    ['nothing for a syllable cut in the middle', 'iming', []],
    ['nothing for syllables out of order', 'mingli', []],
  ])('by %s', (_, typed, expected) => {
    expect(names(people, typed)).toEqual(expected)
  })

  it('ranks conversations first, by fit and then recency, then the other kinds in order', () => {
    const entries = [
      entry('林梅', { kind: EntryKind.Colleague, to_from_id: 1 }),
      entry('刘明', { kind: EntryKind.Group, talk_mode: 2, to_from_id: 2 }),
      entry('lm', { kind: EntryKind.Friend, to_from_id: 3 }),
      entry('吕敏', { kind: EntryKind.Talk, to_from_id: 4, recent: 1 }),
      entry('罗梦', { kind: EntryKind.Talk, to_from_id: 5, recent: 0 }),
      entry('LM小组', { kind: EntryKind.Talk, talk_mode: 2, to_from_id: 6, recent: 7 }),
    ]
    // The exact name of a friend still comes after every conversation.
    expect(names(entries, 'lm')).toEqual(['LM小组', '罗梦', '吕敏', 'lm', '刘明', '林梅'])
    expect(names(entries, 'lm', 2)).toEqual(['LM小组', '罗梦'])
    // Nothing typed: the recent conversations only, most recent first.
    expect(names(entries, ' ')).toEqual(['罗梦', '吕敏', 'LM小组'])
  })

  it('keys a name once: syllables, their starts and initials', () => {
    expect(makeNameKeys('王小明 Bob')).toEqual({
      lower: '王小明 bob',
      full: 'wangxiaomingbob',
      syllables: ['wang', 'xiao', 'ming', 'bob'],
      starts: [0, 4, 8, 12],
      initials: 'wxmb',
    })
  })
})

describe('the switcher entries', () => {
  it('list each conversation once, the session row before friend, group and colleague', () => {
    const sessions = [
      normalizeSession({ talk_mode: 1, to_from_id: 7, name: '李明', remark: '明哥' }),
      normalizeSession({ talk_mode: 2, to_from_id: 3, name: '项目组' }),
    ]
    const entries = buildEntries(sessions, {
      friends: [
        { user_id: 7, nickname: '李明', remark: '明哥', avatar: '' },
        { user_id: 8, nickname: '王芳', remark: '', avatar: '' },
      ],
      groups: [
        { group_id: 3, group_name: '项目组', avatar: '' },
        { group_id: 4, group_name: '读书会', avatar: '' },
      ],
      colleagues: [
        { user_id: 8, nickname: '王芳', avatar: '' },
        { user_id: 9, nickname: '赵雷', avatar: '' },
      ],
    })
    expect(entries.map((e) => [e.kind, e.talk_mode, e.to_from_id, e.recent])).toEqual([
      [EntryKind.Talk, 1, 7, 0],
      [EntryKind.Talk, 2, 3, 1],
      [EntryKind.Friend, 1, 8, undefined],
      [EntryKind.Group, 2, 4, undefined],
      [EntryKind.Colleague, 1, 9, undefined],
    ])
    expect(entries[0]).toMatchObject({ name: '李明', remark: '明哥' })
  })

  it('are indexed in slices that each end once their time is up', () => {
    let clock = 0
    const queued: Array<() => void> = []
    const seen: Array<[number, boolean]> = []
    const entries = Array.from({ length: 10 }, (_, i) => entry(`成员${i}`))
    // Each name costs 3 ms on this clock: three fit in a slice.
    const tools = {
      now: () => (clock += 3) - 3,
      later: (next: () => void) => void queued.push(next),
    }
    expect(SLICE_MS).toBe(8)
    const stop = indexInSlices(entries, (indexed, done) => seen.push([indexed.length, done]), tools)
    expect(seen).toEqual([[3, false]])
    queued.shift()?.()
    expect(seen.at(-1)).toEqual([6, false])
    stop()
    queued.shift()?.()
    expect(seen).toHaveLength(2)
  })
})
