// The tools a Markdown editor's toolbar may carry. Each place that edits Markdown picks its tools
// and their order (a note offers the whole set, a group notice a few); the edits themselves are
// the same everywhere (editor-commands.ts).
import type { EditorView } from '@codemirror/view'
import {
  ChartGraph,
  Code,
  FullScreen,
  H,
  InsertTable,
  LinkOne,
  ListCheckbox,
  OrderedList,
  Picture,
  PreviewOpen,
  Quote,
  Redo,
  Save,
  Strikethrough,
  TextBold,
  TextItalic,
  TextUnderline,
  Undo,
  UnorderedList,
} from '@icon-park/vue-next'
import type { Component } from 'vue'
import { redo, undo } from '@codemirror/commands'
import {
  MERMAID_TEMPLATE,
  TABLE_TEMPLATE,
  insertBlock,
  prefixLines,
  wrapSelection,
} from './editor-commands'

/** A button: an icon, or a short text where no icon says it better. */
export interface Tool {
  label: string
  icon?: Component
  text?: string
  /** The edit it makes; the tools without one act on the editor itself. */
  edit?: (view: EditorView) => void
}

const tools = {
  undo: { label: '撤销', icon: Undo, edit: (v) => void undo(v) },
  redo: { label: '重做', icon: Redo, edit: (v) => void redo(v) },
  bold: { label: '粗体', icon: TextBold, edit: (v) => wrapSelection(v, '**', '**', '粗体') },
  underline: {
    label: '下划线',
    icon: TextUnderline,
    edit: (v) => wrapSelection(v, '++', '++', '下划线'),
  },
  italic: { label: '斜体', icon: TextItalic, edit: (v) => wrapSelection(v, '*', '*', '斜体') },
  heading: { label: '标题', icon: H, edit: (v) => prefixLines(v, '## ') },
  strike: {
    label: '删除线',
    icon: Strikethrough,
    edit: (v) => wrapSelection(v, '~~', '~~', '删除线'),
  },
  sub: { label: '下标', text: 'x₂', edit: (v) => wrapSelection(v, '~', '~', '下标') },
  sup: { label: '上标', text: 'x²', edit: (v) => wrapSelection(v, '^', '^', '上标') },
  quote: { label: '引用', icon: Quote, edit: (v) => prefixLines(v, '> ') },
  ul: { label: '无序列表', icon: UnorderedList, edit: (v) => prefixLines(v, '- ') },
  ol: { label: '有序列表', icon: OrderedList, edit: (v) => prefixLines(v, (i) => `${i + 1}. `) },
  task: { label: '任务列表', icon: ListCheckbox, edit: (v) => prefixLines(v, '- [ ] ') },
  code: {
    label: '代码块',
    icon: Code,
    edit: (v) => wrapSelection(v, '\n```\n', '\n```\n', 'code'),
  },
  link: { label: '链接', icon: LinkOne, edit: (v) => wrapSelection(v, '[', '](https://)', '链接') },
  image: { label: '图片', icon: Picture },
  table: { label: '表格', icon: InsertTable, edit: (v) => insertBlock(v, TABLE_TEMPLATE) },
  mermaid: { label: 'Mermaid 图', icon: ChartGraph, edit: (v) => insertBlock(v, MERMAID_TEMPLATE) },
  /** The rendered text beside the editor. */
  preview: { label: '预览', icon: PreviewOpen },
  /** The rendered text instead of the editor. */
  previewOnly: { label: '仅预览', icon: PreviewOpen },
  fullScreen: { label: '全屏', icon: FullScreen },
  save: { label: '保存', icon: Save },
} satisfies Record<string, Tool>

export type ToolKey = keyof typeof tools
export const TOOLS: Record<ToolKey, Tool> = tools

/** A toolbar: tools in order, 'gap' for a separator. Tools that switch views go to its end. */
export type Toolbar = readonly (ToolKey | 'gap')[]

/** Drawn at the toolbar's end, after the space. */
export const END_TOOLS: readonly ToolKey[] = ['preview', 'previewOnly', 'fullScreen', 'save']

/** What the editor may still do while only the preview shows. */
export const USABLE_IN_PREVIEW: readonly ToolKey[] = ['undo', 'redo', ...END_TOOLS]

/** The marks on the text itself, in their usual order. */
export const MARKS: Toolbar = ['bold', 'underline', 'italic', 'heading', 'strike', 'sub', 'sup']

/** The notes' toolbar: every formatting tool, the side preview and full screen. */
export const NOTE_TOOLBAR: Toolbar = [
  'undo',
  'redo',
  'gap',
  ...MARKS,
  'gap',
  'ul',
  'ol',
  'task',
  'gap',
  'link',
  'image',
  'table',
  'mermaid',
  'preview',
  'fullScreen',
]
