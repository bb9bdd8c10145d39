// The composer's content (an ordered list of insert operations) read two ways: as the message it
// sends, and as the one-line summary that drafts and the session row show.
import { MsgType } from '../model/message-kinds'

export interface EmojiValue {
  alt: string
  src: string
  width?: string
  height?: string
}

export interface MentionValue {
  /** the user id as text; "0" is everybody */
  id: string
  value: string
  denotationChar?: string
}

export interface QuoteValue {
  /** msg_id of the quoted message */
  id: string
  title: string
  describe: string
  image: string
}

export type InsertValue =
  | string
  | { image: string }
  | { emoji: EmojiValue }
  | { mention: MentionValue }
  | { quote: QuoteValue }

export interface DeltaOp {
  insert?: InsertValue | Record<string, unknown>
  attributes?: Record<string, unknown>
}

export const PartType = { Text: 1, Image: 3 } as const

export interface MessagePart {
  type: number
  content: string
}

export interface ParsedMessage {
  items: MessagePart[]
  mentions: { name: string; atid: number }[]
  mentionUids: number[]
  quoteId: string
  /** 1 one text, 3 one image, 12 several parts; 0 when there is nothing to send */
  msgType: number
}

const isSkippedText = (text: string) => text === '' || text === '\n'

function embed<K extends string>(op: DeltaOp, key: K): unknown {
  const insert = op.insert
  if (insert === null || typeof insert !== 'object' || !(key in insert)) return undefined
  return (insert as Record<string, unknown>)[key]
}

function field(value: unknown, name: string): string {
  if (value === null || typeof value !== 'object') return ''
  const got = (value as Record<string, unknown>)[name]
  return typeof got === 'string' || typeof got === 'number' ? String(got) : ''
}

export function parseDelta(ops: readonly DeltaOp[]): ParsedMessage {
  const items: MessagePart[] = []
  const mentions: ParsedMessage['mentions'] = []
  let quoteId = ''
  const last = () => items[items.length - 1]
  const appendText = (text: string, joiner = '') => {
    const part = last()
    if (part?.type === PartType.Text) part.content += joiner + text
    else items.push({ type: PartType.Text, content: text })
  }

  for (const op of ops) {
    if (typeof op.insert === 'string') {
      if (!isSkippedText(op.insert)) appendText(op.insert)
      continue
    }
    const mention = embed(op, 'mention')
    if (mention !== undefined) {
      const name = field(mention, 'value')
      mentions.push({ name: `@${name}`, atid: Number(field(mention, 'id')) || 0 })
      appendText(`@${name}`, ' ')
      continue
    }
    const image = embed(op, 'image')
    if (typeof image === 'string' && image !== '') {
      items.push({ type: PartType.Image, content: image })
      continue
    }
    const emoji = embed(op, 'emoji')
    if (emoji !== undefined) {
      appendText(field(emoji, 'alt'))
      continue
    }
    const quote = embed(op, 'quote')
    if (quote !== undefined) quoteId = field(quote, 'id')
  }

  // Blanks and line breaks around the whole message are the editor's, not the user's words.
  const first = items[0]
  if (first?.type === PartType.Text) first.content = first.content.replace(/^\s+/, '')
  const end = items[items.length - 1]
  if (end?.type === PartType.Text) end.content = end.content.replace(/\s+$/, '')
  const parts = items.filter((part) => part.type !== PartType.Text || part.content !== '')

  return {
    items: parts,
    mentions,
    mentionUids: mentions.map((mention) => mention.atid),
    quoteId,
    msgType: parts.length > 1 ? MsgType.Mixed : (parts[0]?.type ?? 0),
  }
}

/** The plain text of a draft: words, " @name " for mentions, "[图片]" and emoji codes. */
export function deltaSummary(ops: readonly DeltaOp[]): string {
  let text = ''
  for (const op of ops) {
    if (typeof op.insert === 'string') {
      if (!isSkippedText(op.insert)) text += op.insert
      continue
    }
    const mention = embed(op, 'mention')
    if (mention !== undefined) text += ` @${field(mention, 'value')} `
    else if (embed(op, 'image') !== undefined) text += '[图片]'
    else {
      const emoji = embed(op, 'emoji')
      if (emoji !== undefined) text += field(emoji, 'alt')
    }
  }
  // The editor's content always ends with a line break; a one-line summary does not.
  return text.replace(/\n+$/, '')
}

/** Nothing but blanks and line breaks: the editor as it starts. */
export function isEmptyDelta(ops: readonly DeltaOp[]): boolean {
  return ops.every((op) => typeof op.insert === 'string' && op.insert.trim() === '')
}
