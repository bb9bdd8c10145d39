// The send requests the composer builds: from the editor's content on Enter, and from the code
// dialog. The conversation (talk_mode, to_from_id) is added by the send gate.
import type { MessageSendRequest } from '../api'
import { imageSizeFromUrl } from '../model/message-body'
import { MsgType } from '../model/message-kinds'
import type { ParsedMessage } from './delta-parser'

export type ComposedRequest = Omit<MessageSendRequest, 'talk_mode' | 'to_from_id' | 'msg_id'>

/** Longest text, in characters, that one text message may carry. */
export const TEXT_LIMIT = 1024
export const TEXT_TOO_LONG = '发送内容超长，请分条发送'
/** The service takes the size of an image message from its address; the field is fixed. */
export const IMAGE_SIZE_FIELD = 10000

/** What Enter sends; null when there is nothing to send, an error text when it may not be sent. */
export function enterRequest(parsed: ParsedMessage): ComposedRequest | { error: string } | null {
  switch (parsed.msgType) {
    case MsgType.Text: {
      const text = parsed.items[0].content
      // Characters as people count them: an emoji is one, not two code units.
      if (Array.from(text).length > TEXT_LIMIT) return { error: TEXT_TOO_LONG }
      return {
        type: 'text',
        quote_id: parsed.quoteId,
        body: { content: text, text, mentions: parsed.mentionUids },
      }
    }
    case MsgType.Image: {
      const url = parsed.items[0].content
      return { type: 'image', body: { ...imageSizeFromUrl(url), url, size: IMAGE_SIZE_FIELD } }
    }
    case MsgType.Mixed:
      return { type: 'mixed', quote_id: parsed.quoteId, body: { items: parsed.items } }
    default:
      return null
  }
}

/** JSON is sent re-indented by two spaces; anything that does not parse goes as typed. */
export function codeRequest(code: string, lang: string): ComposedRequest {
  let text = code
  if (lang === 'json') {
    try {
      text = JSON.stringify(JSON.parse(code), null, 2)
    } catch {
      // sent as the user wrote it
    }
  }
  return { type: 'code', body: { code: text, lang } }
}

/** Largest file sent as a file message: 100 MiB. */
export const FILE_LIMIT = 104857600
export const FILE_TOO_LARGE = '上传文件不能超过100M!'
export const FILE_EMPTY = '不能发送空文件'

/** Why a file cannot be sent as a file message, or null when it can. */
export function fileRefusal(file: Pick<Blob, 'size'>): string | null {
  if (file.size > FILE_LIMIT) return FILE_TOO_LARGE
  // An empty file has no chunk to upload and nothing for the receiver to open.
  if (file.size === 0) return FILE_EMPTY
  return null
}
