// The one path by which Markdown written by people (notes, group notices) becomes markup.
// markdown-it renders with raw HTML switched off, so typed tags are shown as text; its output
// then goes through DOMPurify with an allow-list, because highlighting and plugins build markup
// too and a renderer bug must not be enough to run someone's script. Links may only leave for the
// web or mail and always open in a new context (the desktop link handler takes the click); images
// only load from our own origins or inline raster data, so opening a note cannot ping a stranger's
// server or smuggle an SVG document in.
import DOMPurify from 'dompurify'
import hljs from 'highlight.js/lib/common'
import MarkdownIt from 'markdown-it'
import ins from 'markdown-it-ins'
import sub from 'markdown-it-sub'
import sup from 'markdown-it-sup'
import taskLists from 'markdown-it-task-lists'
import { settings } from './settings'
import './markdown.css'

const ALLOWED_TAGS = [
  'a',
  'blockquote',
  'br',
  'code',
  'del',
  'em',
  'h1',
  'h2',
  'h3',
  'h4',
  'h5',
  'h6',
  'hr',
  'img',
  'input',
  'ins',
  'li',
  'ol',
  'p',
  'pre',
  's',
  'span',
  'strong',
  'sub',
  'sup',
  'table',
  'tbody',
  'td',
  'th',
  'thead',
  'tr',
  'ul',
]
const ALLOWED_ATTR = [
  'href',
  'title',
  'alt',
  'src',
  'class',
  'start',
  'type',
  'checked',
  'disabled',
]

const LINK_PROTOCOLS = new Set(['http:', 'https:', 'mailto:'])
const RASTER_DATA_IMAGE = /^data:image\/(?:png|jpe?g|gif|webp|bmp|avif);base64,[a-z0-9+/=\s]*$/i
// Classes we emit ourselves: highlighting spans, the code language, table alignment, task lists.
const OWN_CLASS =
  /^(?:hljs(?:-[\w-]+)?|language-[\w+#.-]+|md-align-(?:left|center|right)|task-list-item(?:-checkbox)?|contains-task-list|[\w-]+_)$/

function documentBase(): string {
  return typeof location !== 'undefined' ? location.href : 'http://localhost/'
}

function ownOrigins(): Set<string> {
  const origins = new Set<string>()
  if (typeof location !== 'undefined') origins.add(location.origin)
  try {
    origins.add(new URL(settings.apiBaseUrl).origin)
  } catch {
    // A malformed service address only means its images are not ours to show.
  }
  return origins
}

function parse(url: string): URL | null {
  try {
    return new URL(url.trim(), documentBase())
  } catch {
    return null
  }
}

export function isSafeLink(href: string): boolean {
  const url = parse(href)
  // Only absolute addresses: a relative link would navigate the application itself.
  return (
    url !== null && LINK_PROTOCOLS.has(url.protocol) && /^[a-z][a-z0-9+.-]*:/i.test(href.trim())
  )
}

export function isSafeImageSource(src: string): boolean {
  const trimmed = src.trim()
  if (/^data:/i.test(trimmed)) return RASTER_DATA_IMAGE.test(trimmed)
  const url = parse(trimmed)
  return url !== null && /^https?:$/.test(url.protocol) && ownOrigins().has(url.origin)
}

function keepOwnClasses(element: Element): void {
  const kept = (element.getAttribute('class') ?? '')
    .split(/\s+/)
    .filter((name) => OWN_CLASS.test(name))
  if (kept.length) element.setAttribute('class', kept.join(' '))
  else element.removeAttribute('class')
}

function createPurifier(): ReturnType<typeof DOMPurify> {
  const purifier = DOMPurify(window)
  purifier.addHook('afterSanitizeAttributes', (node) => {
    if (!(node instanceof window.Element)) return
    if (node.hasAttribute('class')) keepOwnClasses(node)
    const tag = node.tagName.toLowerCase()
    if (tag === 'a') {
      const href = node.getAttribute('href')
      if (href === null || !isSafeLink(href)) node.removeAttribute('href')
      node.setAttribute('target', '_blank')
      node.setAttribute('rel', 'noopener noreferrer nofollow')
    } else if (tag === 'img') {
      const src = node.getAttribute('src')
      if (src === null || !isSafeImageSource(src)) node.removeAttribute('src')
      node.setAttribute('loading', 'lazy')
      node.setAttribute('referrerpolicy', 'no-referrer')
    } else if (tag === 'input') {
      // Task-list boxes only: shown, never a form control that does anything.
      if (node.getAttribute('type') !== 'checkbox') node.remove()
      else node.setAttribute('disabled', '')
    }
  })
  return purifier
}

let purifier: ReturnType<typeof DOMPurify> | null = null

/** Cleans markup built from other people's text; the allow-list is the whole of what survives. */
export function sanitizeHtml(html: string): string {
  purifier ??= createPurifier()
  return purifier.sanitize(html, {
    ALLOWED_TAGS,
    ALLOWED_ATTR: [...ALLOWED_ATTR, 'target', 'rel', 'loading', 'referrerpolicy'],
    ALLOW_DATA_ATTR: false,
    ALLOW_ARIA_ATTR: false,
    ALLOW_UNKNOWN_PROTOCOLS: false,
    RETURN_TRUSTED_TYPE: false,
  })
}

type Renderer = InstanceType<typeof MarkdownIt>

function highlight(code: string, language: string): string {
  const name = language.trim().toLowerCase()
  if (name && hljs.getLanguage(name)) {
    try {
      return hljs.highlight(code, { language: name, ignoreIllegals: true }).value
    } catch {
      // Fall through to the escaped text: a grammar failure must not lose the code.
    }
  }
  return ''
}

function createRenderer(): Renderer {
  const md = new MarkdownIt({ html: false, linkify: true, breaks: false, highlight })
  md.use(ins).use(sub).use(sup).use(taskLists)
  // Table alignment comes out as inline style, which the allow-list drops; carry it as a class.
  md.core.ruler.push('align_as_class', (state) => {
    for (const token of state.tokens) {
      const style = token.attrGet('style')
      if (style === null) continue
      const align = /^text-align:(left|center|right)$/.exec(String(style))
      token.attrs = (token.attrs ?? []).filter(([name]) => name !== 'style')
      if (align) token.attrJoin('class', `md-align-${align[1]}`)
    }
  })
  const defaultFence = md.renderer.rules.fence!
  md.renderer.rules.fence = (tokens, index, options, env, self) => {
    const html = defaultFence(tokens, index, options, env, self)
    return html.replace('<pre>', '<pre class="hljs">')
  }
  return md
}

let renderer: Renderer | null = null

/** Markdown to safe markup, ready for v-html. */
export function renderMarkdown(source: string): string {
  renderer ??= createRenderer()
  return sanitizeHtml(renderer.render(source))
}
