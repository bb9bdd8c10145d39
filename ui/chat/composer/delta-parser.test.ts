import { describe, expect, it } from 'vitest'
import { deltaSummary, isEmptyDelta, parseDelta, type DeltaOp } from './delta-parser'

const mention = (id: string, value: string): DeltaOp => ({
  insert: { mention: { id, value, denotationChar: '@' } },
})
const image = (src: string): DeltaOp => ({ insert: { image: src } })
const emoji = (alt: string): DeltaOp => ({
  insert: { emoji: { alt, src: 'https://e/x.png', width: '24px', height: '24px' } },
})
const quote = (id: string): DeltaOp => ({
  insert: { quote: { id, title: 'Ann', describe: 'earlier', image: '' } },
})

describe('parsing the composer content', () => {
  it.each<[string, DeltaOp[], Partial<ReturnType<typeof parseDelta>>]>([
    ['the empty editor', [{ insert: '\n' }], { items: [], msgType: 0 }],
    ['blanks only', [{ insert: '  \n \n' }], { items: [], msgType: 0 }],
    [
      'a text without the blanks around it and its line break',
      [{ insert: '  hello world \n' }],
      { items: [{ type: 1, content: 'hello world' }], msgType: 1 },
    ],
    [
      'a mention followed by text',
      [mention('12', '王芳'), { insert: ' 你好\n' }],
      {
        items: [{ type: 1, content: '@王芳 你好' }],
        mentions: [{ name: '@王芳', atid: 12 }],
        mentionUids: [12],
        msgType: 1,
      },
    ],
    [
      'text then a mention of everybody',
      [{ insert: '请' }, mention('0', '所有人'), { insert: ' 看\n' }],
      { items: [{ type: 1, content: '请 @所有人 看' }], mentionUids: [0], msgType: 1 },
    ],
    [
      'text, an image and more text',
      [{ insert: 'look ' }, image('/a/1x1.png'), { insert: ' nice\n' }],
      {
        items: [
          { type: 1, content: 'look ' },
          { type: 3, content: '/a/1x1.png' },
          { type: 1, content: ' nice' },
        ],
        msgType: 12,
      },
    ],
    [
      'a lone image on the first line',
      [image('https://s/a.png'), { insert: '\n' }],
      { items: [{ type: 3, content: 'https://s/a.png' }], msgType: 3 },
    ],
    [
      'emoji codes joining the text around them',
      [emoji('[微笑]'), { insert: 'hi' }, emoji('[OK]'), { insert: '\n' }],
      { items: [{ type: 1, content: '[微笑]hi[OK]' }], msgType: 1 },
    ],
    [
      'a quote card before text',
      [quote('m9'), { insert: 'agreed\n' }],
      { items: [{ type: 1, content: 'agreed' }], quoteId: 'm9', msgType: 1 },
    ],
    ['a quote card alone', [quote('m9'), { insert: '\n' }], { items: [], quoteId: 'm9' }],
  ])('%s', (_, ops, expected) => {
    expect(parseDelta(ops)).toMatchObject(expected)
  })
})

describe('the draft summary', () => {
  it('writes mentions as " @name ", images as [图片], emoji as their code, quotes as nothing', () => {
    const ops = [
      quote('m1'),
      { insert: '看' },
      mention('5', '李明'),
      { insert: '这个' },
      image('/i.png'),
      emoji('[微笑]'),
      { insert: '\n' },
    ]
    expect(deltaSummary(ops)).toBe('看 @李明 这个[图片][微笑]')
  })

  it.each<[DeltaOp[], boolean]>([
    [[{ insert: '\n' }], true],
    [[{ insert: ' \n\n' }], true],
    [[{ insert: 'a\n' }], false],
    [[image('/i.png'), { insert: '\n' }], false],
    [[quote('m1'), { insert: '\n' }], false],
  ])('%j is empty: %s', (ops, empty) => {
    expect(isEmptyDelta(ops)).toBe(empty)
  })
})
