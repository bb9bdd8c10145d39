import { describe, expect, it } from 'vitest'
import {
  emptyNotesText,
  findRelease,
  lineKind,
  loadReleaseHistory,
  normalizeReleaseHistory,
  releaseDateText,
  withTimestamp,
} from './release-notes'

const json = (status: number, body: unknown) =>
  new Response(typeof body === 'string' ? body : JSON.stringify(body), { status })

describe('normalizeReleaseHistory', () => {
  it.each([
    ['no releases list', { other: [] }, []],
    ['not an object', 'text', []],
    [
      'lines kept when present',
      {
        releases: [
          { version: '1.0.0', pub_date: 'd', lines: [{ text: 'a', kind: 'fix' }], notes: ['x'] },
        ],
      },
      [{ version: '1.0.0', pub_date: 'd', lines: [{ text: 'a', kind: 'fix' }] }],
    ],
    [
      'notes when lines are empty',
      { releases: [{ version: '1.0.0', pub_date: 'd', lines: [], notes: ['x', 'y'] }] },
      [
        {
          version: '1.0.0',
          pub_date: 'd',
          lines: [
            { text: 'x', kind: 'note' },
            { text: 'y', kind: 'note' },
          ],
        },
      ],
    ],
    [
      'neither',
      { releases: [{ version: '1.0.0', pub_date: 'd' }] },
      [{ version: '1.0.0', pub_date: 'd', lines: [] }],
    ],
  ])('%s', (_name, parsed, expected) => {
    expect(normalizeReleaseHistory(parsed)).toEqual(expected)
  })
})

describe('matching and empty texts', () => {
  const list = normalizeReleaseHistory({
    releases: [{ version: 'v0.1.0', pub_date: '', notes: ['a'] }],
  })
  const other = normalizeReleaseHistory({
    releases: [{ version: '0.1.5', pub_date: '', notes: ['a'] }],
  })

  it.each([
    [list, '0.1.0', true, ''],
    [list, 'V0.1.0', true, ''],
    [other, '0.1.0', false, '未找到与当前版本匹配的日志'],
    [[], '0.1.0', false, '暂无远端更新日志'],
    [list, '', false, '暂无远端更新日志'],
  ])('list %j with version %j', (releases, version, matches, empty) => {
    expect(Boolean(findRelease(releases, version))).toBe(matches)
    if (!matches) expect(emptyNotesText(releases, version)).toBe(empty)
  })

  it('gives lines without a kind one by position and maps unknown kinds to note', () => {
    const kinds = [
      { text: 'a' },
      { text: 'b' },
      { text: 'c' },
      { text: 'd' },
      { text: 'e', kind: 'other' },
    ]
    expect(kinds.map(lineKind)).toEqual(['fix', 'feature', 'note', 'fix', 'note'])
  })

  it('writes the release date relative to now, or a dash', () => {
    const now = Date.parse('2026-01-04T00:00:00.000Z')
    const entry = { version: '1', pub_date: '2026-01-01T00:00:00.000Z', lines: [] }
    expect(releaseDateText(entry, now)).toBe('3 天前')
    expect(releaseDateText({ ...entry, pub_date: 'soon' }, now)).toBe('—')
    expect(releaseDateText(undefined, now)).toBe('—')
  })
})

describe('loadReleaseHistory', () => {
  const local = { releases: [{ version: '0.1.5', pub_date: '', notes: ['本地'] }] }

  it.each([
    ['404', () => json(404, 'not found')],
    ['not JSON', () => json(200, '<html>')],
    ['an empty list', () => json(200, { releases: [] })],
    [
      'a network failure',
      () => {
        throw new TypeError('Failed to fetch')
      },
    ],
  ])('falls back on the built-in copy when the release host gives %s', async (_name, remote) => {
    const asked: string[] = []
    const fetchFn = async (url: string) => {
      asked.push(url)
      return url.startsWith('http://host') ? remote() : json(200, local)
    }
    const list = await loadReleaseHistory('http://host', 'quoril://app', fetchFn, () => 42)
    expect(list[0].lines[0].text).toBe('本地')
    expect(asked).toEqual([
      'http://host/downloads/release-history.json?t=42',
      'quoril://app/release-history.json?t=42',
    ])
  })

  it('uses the published history when it has entries, and the empty list when both fail', async () => {
    const remote = { releases: [{ version: '0.2.0', pub_date: '', notes: ['远端'] }] }
    expect(
      (await loadReleaseHistory('http://host', 'o', async () => json(200, remote)))[0].version,
    ).toBe('0.2.0')
    expect(await loadReleaseHistory('http://host', 'o', async () => json(500, ''))).toEqual([])
  })

  it('adds the timestamp with ? or &', () => {
    expect(withTimestamp('http://h/a.json', 1)).toBe('http://h/a.json?t=1')
    expect(withTimestamp('http://h/a.json?x=1', 1)).toBe('http://h/a.json?x=1&t=1')
  })
})
