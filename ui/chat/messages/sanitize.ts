// The one way message text becomes markup: whatever the text view builds passes this allow-list
// before it reaches the page. It keeps only the anchors, emoticon pictures and mention spans that
// the text view makes itself, and only web and mail addresses in them.
import DOMPurify from 'dompurify'

const ALLOWED = {
  ALLOWED_TAGS: ['a', 'img', 'span'],
  ALLOWED_ATTR: ['href', 'target', 'rel', 'alt', 'class', 'src'],
  // Every other attribute value must be a web or mail address: href and src.
  ALLOWED_URI_REGEXP: /^(?:https?:|mailto:)/i,
  ADD_URI_SAFE_ATTR: ['target', 'rel'],
  ALLOW_DATA_ATTR: false,
  ALLOW_ARIA_ATTR: false,
}

export function sanitizeMessageMarkup(html: string): string {
  return DOMPurify.sanitize(html, ALLOWED)
}

/** Highlighted code: the highlighter's own spans and nothing else. */
export function sanitizeHighlightedCode(html: string): string {
  return DOMPurify.sanitize(html, {
    ALLOWED_TAGS: ['span'],
    ALLOWED_ATTR: ['class'],
    ALLOW_DATA_ATTR: false,
    ALLOW_ARIA_ATTR: false,
  })
}
