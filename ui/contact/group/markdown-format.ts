// The formatting buttons of the notice editor: each turns the text and its selection into new text
// with the Markdown marks around (or in front of) the selection, and the new selection.

export type FormatKey =
  | 'bold'
  | 'underline'
  | 'italic'
  | 'heading'
  | 'strike'
  | 'sub'
  | 'sup'
  | 'quote'
  | 'ul'
  | 'ol'
  | 'code'
  | 'link'
  | 'table'

export interface Edit {
  text: string
  start: number
  end: number
}

const WRAPS: Partial<Record<FormatKey, [string, string, string]>> = {
  bold: ['**', '**', '粗体'],
  underline: ['++', '++', '下划线'],
  italic: ['*', '*', '斜体'],
  strike: ['~~', '~~', '删除线'],
  sub: ['~', '~', '下标'],
  sup: ['^', '^', '上标'],
  code: ['\n```\n', '\n```\n', 'code'],
  link: ['[', '](https://)', '链接'],
}

const LINE_PREFIXES: Partial<Record<FormatKey, string>> = {
  heading: '## ',
  quote: '> ',
  ul: '- ',
  ol: '1. ',
}

const TABLE = '\n| 列1 | 列2 |\n| --- | --- |\n|  |  |\n'

export function applyFormat(edit: Edit, key: FormatKey): Edit {
  const { text, start, end } = edit
  const before = text.slice(0, start)
  const after = text.slice(end)
  const wrap = WRAPS[key]
  if (wrap) {
    const [open, close, placeholder] = wrap
    const inner = text.slice(start, end) || placeholder
    return {
      text: before + open + inner + close + after,
      start: start + open.length,
      end: start + open.length + inner.length,
    }
  }
  const prefix = LINE_PREFIXES[key]
  if (prefix) {
    // Every line the selection touches gets the prefix.
    const lineStart = text.lastIndexOf('\n', start - 1) + 1
    const lines = text.slice(lineStart, end).split('\n')
    const marked = lines.map((line) => prefix + line).join('\n')
    return {
      text: text.slice(0, lineStart) + marked + after,
      start: start + prefix.length,
      end: end + prefix.length * lines.length,
    }
  }
  return insertText(edit, TABLE)
}

/** Replaces the selection by `inserted` and puts the caret after it. */
export function insertText(edit: Edit, inserted: string): Edit {
  const caret = edit.start + inserted.length
  return {
    text: edit.text.slice(0, edit.start) + inserted + edit.text.slice(edit.end),
    start: caret,
    end: caret,
  }
}
