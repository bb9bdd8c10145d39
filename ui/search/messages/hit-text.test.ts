import { describe, expect, it } from 'vitest'
import { hitPieces, hitSnippet, type HitRange } from './hit-text'

/** The pieces written as text with the matches in brackets. */
const marked = (text: string, hits: HitRange[]) =>
  hitPieces(text, hits)
    .map((piece) => (piece.hit ? `[${piece.text}]` : piece.text))
    .join('')

describe('a found text cut at its matches', () => {
  it.each<[string, string, HitRange[], string]>([
    ['a match inside Chinese', '我家在上海东边', [[3, 5]], '我家在[上海]东边'],
    [
      'several, given out of order',
      'Q3报表 and Q3',
      [
        [9, 11],
        [0, 2],
      ],
      '[Q3]报表 and [Q3]',
    ],
    [
      'at both ends',
      '会议会议',
      [
        [0, 2],
        [2, 4],
      ],
      '[会议会议]',
    ],
    [
      'overlapping ranges joined',
      '明天下午的会议',
      [
        [0, 3],
        [1, 4],
      ],
      '[明天下午]的会议',
    ],
    [
      'a range inside another',
      'abcdef',
      [
        [1, 5],
        [2, 3],
      ],
      'a[bcde]f',
    ],
    ['an emoji counted as two code units', 'ok😀好', [[2, 4]], 'ok[😀]好'],
    ['a range starting inside a pair widened back', 'ok😀好', [[3, 5]], 'ok[😀好]'],
    ['a range ending inside a pair widened on', '😀😁x', [[0, 3]], '[😀😁]x'],
    [
      'ranges past the end cut to the text',
      'abc',
      [
        [1, 99],
        [7, 9],
      ],
      'a[bc]',
    ],
    [
      'negative and empty ranges ignored',
      'abc',
      [
        [-3, 1],
        [2, 2],
      ],
      '[a]bc',
    ],
    ['no ranges: the text as it is', '<b>x</b>', [], '<b>x</b>'],
  ])('%s', (_, text, hits, expected) => {
    expect(marked(text, hits)).toEqual(expected)
  })

  it('keeps markup in the text as text, in the pieces', () => {
    expect(hitPieces('<img src=x onerror=1>', [[1, 4]])).toEqual([
      { text: '<', hit: false },
      { text: 'img', hit: true },
      { text: ' src=x onerror=1>', hit: false },
    ])
    expect(hitPieces('', [])).toEqual([{ text: '', hit: false }])
  })

  it('shows a long text from shortly before its first match, ranges moved along', () => {
    const text = `${'前面的话'.repeat(10)}\n重要的会议😀在三点`
    const snippet = hitSnippet(text, [[44, 46]], 3)
    expect(snippet.text).toBe('…重要的会议😀在三点')
    expect(marked(snippet.text, snippet.hits)).toBe('…重要的[会议]😀在三点')
    // Short enough: from the start, lines joined into one.
    expect(hitSnippet('一行\n二行', [[3, 5]], 4)).toEqual({ text: '一行 二行', hits: [[3, 5]] })
    // The cut never falls inside an emoji.
    expect(hitSnippet('x😀😀abc', [[5, 6]], 2).text).toBe('…😀abc')
  })
})
