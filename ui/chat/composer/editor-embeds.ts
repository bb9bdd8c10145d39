// The two embeds the composer adds to the editor: an emoji picture inline with the text, and the
// card of the message being answered at the top of the content. Both are built as elements with
// text content, so nothing in a name or a quoted text becomes markup.
import Quill from 'quill'
import { Mention, MentionBlot } from 'quill-mention'
import type { EmbedBlot as ParchmentEmbed } from 'parchment'
import type { EmojiValue, QuoteValue } from './delta-parser'

// A picture is a leaf like the editor's own images: the inline embed, which wraps its content
// between caret guards, cannot hold them inside an <img>, and the caret then lands before it.
const LeafEmbed = (Quill.import('parchment') as { EmbedBlot: typeof ParchmentEmbed }).EmbedBlot
const BlockEmbed = Quill.import('blots/block/embed') as typeof ParchmentEmbed

/** Pictures in the editor come from the service or the emoji set: web addresses only. */
export function safePictureAddress(src: unknown): string {
  return typeof src === 'string' && /^(https?:\/\/|blob:|data:image\/)/i.test(src.trim())
    ? src.trim()
    : ''
}

export class EmojiBlot extends LeafEmbed {
  static override blotName = 'emoji'
  static override tagName = 'img'
  static override className = 'ed-emoji'

  static override create(value: EmojiValue): HTMLElement {
    const node = super.create(value) as HTMLElement
    node.setAttribute('alt', String(value.alt ?? ''))
    node.setAttribute('src', safePictureAddress(value.src))
    node.setAttribute('width', String(value.width ?? '24px'))
    node.setAttribute('height', String(value.height ?? '24px'))
    return node
  }

  static override value(node: HTMLElement): EmojiValue {
    return {
      alt: node.getAttribute('alt') ?? '',
      src: node.getAttribute('src') ?? '',
      width: node.getAttribute('width') ?? '',
      height: node.getAttribute('height') ?? '',
    }
  }
}

export const QUOTE_CLOSE_CLASS = 'quote-card__close'

export class QuoteBlot extends BlockEmbed {
  static override blotName = 'quote'
  static override tagName = 'div'
  static override className = 'quote-card'

  static override create(value: QuoteValue): HTMLElement {
    const node = super.create(value) as HTMLElement
    node.setAttribute('contenteditable', 'false')
    node.dataset.id = String(value.id ?? '')
    node.dataset.title = String(value.title ?? '')
    node.dataset.describe = String(value.describe ?? '')
    node.dataset.image = String(value.image ?? '')

    const head = document.createElement('div')
    head.className = 'quote-card__head'
    const title = document.createElement('span')
    title.className = 'quote-card__title'
    title.textContent = node.dataset.title
    const close = document.createElement('span')
    close.className = QUOTE_CLOSE_CLASS
    close.textContent = '×'
    close.setAttribute('role', 'button')
    close.setAttribute('aria-label', '取消引用')
    head.append(title, close)
    node.append(head)

    const image = safePictureAddress(value.image)
    if (image) {
      const img = document.createElement('img')
      img.className = 'quote-card__image'
      img.src = image
      img.alt = ''
      img.referrerPolicy = 'no-referrer'
      node.append(img)
    } else {
      const describe = document.createElement('div')
      describe.className = 'quote-card__describe'
      describe.textContent = node.dataset.describe
      node.append(describe)
    }
    return node
  }

  static override value(node: HTMLElement): QuoteValue {
    return {
      id: node.dataset.id ?? '',
      title: node.dataset.title ?? '',
      describe: node.dataset.describe ?? '',
      image: node.dataset.image ?? '',
    }
  }
}

let registered = false

/** Registers the composer's embeds and the mention plug-in with the editor, once per page. */
export function registerComposerFormats(): void {
  if (registered) return
  Quill.register({
    'formats/emoji': EmojiBlot,
    'formats/quote': QuoteBlot,
    'blots/mention': MentionBlot,
    'modules/mention': Mention,
  })
  registered = true
}
