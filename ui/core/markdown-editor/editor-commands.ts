// The Markdown toolbar's edits on a CodeMirror view: wrap the selection, prefix its lines, or
// insert a block. Each is one transaction, so one undo takes it back.
import type { EditorView } from '@codemirror/view'
import { EditorSelection } from '@codemirror/state'

/** Wraps each selected range in `before`/`after`; an empty range gets `placeholder` selected. */
export function wrapSelection(
  view: EditorView,
  before: string,
  after: string,
  placeholder = '',
): void {
  const changes = view.state.changeByRange((range) => {
    const text = view.state.sliceDoc(range.from, range.to) || placeholder
    const insert = before + text + after
    return {
      changes: { from: range.from, to: range.to, insert },
      range: EditorSelection.range(
        range.from + before.length,
        range.from + before.length + text.length,
      ),
    }
  })
  view.dispatch(view.state.update(changes, { scrollIntoView: true, userEvent: 'input' }))
  view.focus()
}

/** Puts `prefix` before every line the selection touches; numbered lists count up. */
export function prefixLines(view: EditorView, prefix: string | ((index: number) => string)): void {
  const { state } = view
  const changes: { from: number; insert: string }[] = []
  for (const range of state.selection.ranges) {
    const first = state.doc.lineAt(range.from).number
    const last = state.doc.lineAt(range.to).number
    for (let n = first; n <= last; n++) {
      const insert = typeof prefix === 'string' ? prefix : prefix(n - first)
      changes.push({ from: state.doc.line(n).from, insert })
    }
  }
  view.dispatch({ changes, scrollIntoView: true, userEvent: 'input' })
  view.focus()
}

/** Inserts a block on lines of its own at the cursor. */
export function insertBlock(view: EditorView, block: string): void {
  const { state } = view
  const at = state.selection.main.head
  const line = state.doc.lineAt(at)
  const lead = line.text.trim() === '' ? '' : '\n'
  const insert = `${lead}${block}\n`
  const from = line.text.trim() === '' ? line.from : line.to
  view.dispatch({
    changes: { from, to: line.text.trim() === '' ? line.to : line.to, insert },
    selection: { anchor: from + insert.length },
    scrollIntoView: true,
    userEvent: 'input',
  })
  view.focus()
}

/** Runs `action` once per burst of calls: the last call of a burst, after `waitMs` of quiet. */
export function debounce(action: () => void, waitMs: number) {
  let timer: ReturnType<typeof setTimeout> | undefined
  const call = () => {
    clearTimeout(timer)
    timer = setTimeout(action, waitMs)
  }
  call.cancel = () => clearTimeout(timer)
  return call
}

export const TABLE_TEMPLATE = '| 列 1 | 列 2 |\n| --- | --- |\n| 内容 | 内容 |'
export const MERMAID_TEMPLATE = '```mermaid\nflowchart LR\n  A[开始] --> B[结束]\n```'
