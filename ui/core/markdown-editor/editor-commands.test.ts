// @vitest-environment jsdom
import { EditorState } from '@codemirror/state'
import { EditorView } from '@codemirror/view'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { debounce, insertBlock, prefixLines, wrapSelection } from './editor-commands'
import { TOOLS, type ToolKey } from './editor-tools'

let view: EditorView | undefined
afterEach(() => view?.destroy())

function editor(doc: string, from: number, to = from) {
  view = new EditorView({
    state: EditorState.create({ doc, selection: { anchor: from, head: to } }),
    parent: document.body,
  })
  return view
}

describe('toolbar edits', () => {
  it('wraps the selection and selects the wrapped text', () => {
    const v = editor('say hello', 4, 9)
    wrapSelection(v, '**', '**')
    expect(v.state.doc.toString()).toBe('say **hello**')
    expect(v.state.sliceDoc(v.state.selection.main.from, v.state.selection.main.to)).toBe('hello')
  })

  it('puts a placeholder into an empty selection', () => {
    const v = editor('', 0)
    wrapSelection(v, '~', '~', '下标')
    expect(v.state.doc.toString()).toBe('~下标~')
  })

  it('numbers every selected line', () => {
    const v = editor('a\nb\nc', 0, 5)
    prefixLines(v, (i) => `${i + 1}. `)
    expect(v.state.doc.toString()).toBe('1. a\n2. b\n3. c')
  })

  /** "[" and "]" mark the selection before and after the tool's edit. */
  it.each([
    ['a [word] b', 'bold', 'a **[word]** b'],
    ['a [] b', 'bold', 'a **[粗体]** b'],
    ['[x]', 'underline', '++[x]++'],
    ['[x]', 'sub', '~[x]~'],
    ['see [site]', 'link', 'see [[site]](https://)'],
    ['one\nt[wo\nthr]ee', 'ul', 'one\n- t[wo\n- thr]ee'],
    ['[title]', 'heading', '## [title]'],
    ['[a\nb]', 'quote', '> [a\n> b]'],
    ['[]', 'code', '\n```\n[code]\n```\n'],
  ] as const)('%j with %s gives %j', (given, key: ToolKey, expected) => {
    const text = given.replace('[', '').replace(']', '')
    const v = editor(text, given.indexOf('['), given.indexOf(']') - 1)
    TOOLS[key].edit?.(v)
    const { from, to } = v.state.selection.main
    const doc = v.state.doc.toString()
    expect(`${doc.slice(0, from)}[${doc.slice(from, to)}]${doc.slice(to)}`).toBe(expected)
  })

  it('inserts a block on its own line', () => {
    const v = editor('text', 4)
    insertBlock(v, '| a |')
    expect(v.state.doc.toString()).toBe('text\n| a |\n')
  })
})

it('saves once for a burst of shortcut presses', () => {
  vi.useFakeTimers()
  const save = vi.fn()
  const press = debounce(save, 500)
  press()
  vi.advanceTimersByTime(200)
  press()
  vi.advanceTimersByTime(200)
  press()
  vi.advanceTimersByTime(499)
  expect(save).not.toHaveBeenCalled()
  vi.advanceTimersByTime(1)
  expect(save).toHaveBeenCalledTimes(1)
  vi.useRealTimers()
})
