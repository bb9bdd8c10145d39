// A text message as markup. The service sends the text entity-escaped; it is read back to plain
// characters, the links, emoticons and @-names are found in those characters, and every piece of
// the user's text is escaped again on the way out, so nothing typed (nor anything a faulty service
// stored unescaped) ever becomes live markup. The result still passes the sanitiser's allow-list.
import { decodeEntities } from '../model/entities'
import { emojiPictureAddress, systemEmoji } from '../model/emoji-table'
import { sanitizeMessageMarkup } from './sanitize'

export function escapeHtml(text: string): string {
  return text
    .replace(/&/g, '&amp;')
    .replace(/</g, '&lt;')
    .replace(/>/g, '&gt;')
    .replace(/"/g, '&#34;')
    .replace(/'/g, '&#39;')
}

// [label](http://...): the label may not span lines; the address stops at blanks and brackets.
const MARKDOWN_LINK = /\[([^\]\n]+)\]\((https?:\/\/[^\s()<>"']+)\)/gi
// A bare address: only web addresses become links (ftp: and file: stay text, a click on them
// could reach the user's own disk); it may not end in ? ! : , . or ;
const BARE_ADDRESS = /\bhttps?:\/\/[\w\-+&@#/%?=~|!:,.;]*[\w\-+&@#/%=~|]/gi
const EMOJI_CODE = /\[[^[\]\s]{1,4}\]/g
const MENTION = /@\S+/g

/** Runs `match` over the text, escaping what lies between matches. */
function replaceEscaped(
  text: string,
  pattern: RegExp,
  between: (piece: string) => string,
  match: (found: RegExpExecArray) => string,
): string {
  let out = ''
  let last = 0
  for (const found of text.matchAll(pattern)) {
    out += between(text.slice(last, found.index))
    out += match(found)
    last = found.index + found[0].length
  }
  return out + between(text.slice(last))
}

function mentions(text: string): string {
  return replaceEscaped(
    text,
    MENTION,
    escapeHtml,
    ([name]) => `<span class="text-mention">${escapeHtml(name)}</span>`,
  )
}

function emojis(text: string, after: (piece: string) => string, base?: string): string {
  return replaceEscaped(text, EMOJI_CODE, after, ([code]) => {
    const emoji = systemEmoji(code)
    const src = emoji ? emojiPictureAddress(emoji, base) : ''
    // Without the picture service's address a code stays the text it is.
    if (!emoji || !/^https?:\/\//i.test(src)) return after(code)
    return `<img class="emoji" src="${escapeHtml(src)}" alt="${escapeHtml(code)}">`
  })
}

function bareAddresses(text: string, after: (piece: string) => string): string {
  return replaceEscaped(
    text,
    BARE_ADDRESS,
    after,
    ([address]) => `<a href="${escapeHtml(address)}" alt="link">${escapeHtml(address)}</a>`,
  )
}

export interface MarkupOptions {
  /** base address of the emoticon pictures (the setting, when not given) */
  emojiBase?: string
}

/** Escaped message text to markup: Markdown links, bare addresses, emoticons, @-names. */
export function textMessageMarkup(escaped: string, options: MarkupOptions = {}): string {
  const rest = (piece: string) =>
    bareAddresses(piece, (text) => emojis(text, mentions, options.emojiBase))
  const html = replaceEscaped(
    decodeEntities(escaped),
    MARKDOWN_LINK,
    rest,
    ([, label, address]) =>
      `<a href="${escapeHtml(address)}" target="_blank" rel="noopener noreferrer">${escapeHtml(label)}</a>`,
  )
  return sanitizeMessageMarkup(html)
}

/** A text part of a mixed message: bare addresses and emoticons only. */
export function mixedTextMarkup(escaped: string, options: MarkupOptions = {}): string {
  return sanitizeMessageMarkup(
    bareAddresses(decodeEntities(escaped), (text) => emojis(text, escapeHtml, options.emojiBase)),
  )
}
