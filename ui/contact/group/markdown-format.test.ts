import { describe, expect, it } from 'vitest'
import { applyFormat, insertText, type FormatKey } from './markdown-format'

/** "[" and "]" mark the selection in these cases. */
function run(marked: string, key: FormatKey): string {
  const start = marked.indexOf('[')
  const end = marked.indexOf(']') - 1
  const edit = applyFormat({ text: marked.replace('[', '').replace(']', ''), start, end }, key)
  return `${edit.text.slice(0, edit.start)}[${edit.text.slice(edit.start, edit.end)}]${edit.text.slice(edit.end)}`
}

describe('notice formatting', () => {
  it.each([
    ['a [word] b', 'bold', 'a **[word]** b'],
    ['a [] b', 'bold', 'a **[粗体]** b'],
    ['[x]', 'underline', '++[x]++'],
    ['[x]', 'sub', '~[x]~'],
    ['see [site]', 'link', 'see [[site]](https://)'],
    ['one\nt[wo\nthr]ee', 'ul', 'one\n- t[wo\n- thr]ee'],
    ['[title]', 'heading', '## [title]'],
  ] as const)('%j with %s gives %j', (given, key, expected) => {
    expect(run(given, key)).toBe(expected)
  })

  it('inserts over the selection and leaves the caret after the insertion', () => {
    expect(insertText({ text: 'ab', start: 1, end: 2 }, '![p](/u/1.png)')).toEqual({
      text: 'a![p](/u/1.png)',
      start: 15,
      end: 15,
    })
  })
})
