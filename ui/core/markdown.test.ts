// @vitest-environment jsdom
// DOMPurify is checked in jsdom, the DOM it is tested against upstream: happy-dom parses
// differently enough that it strips allowed elements and would hide real faults.
import { describe, expect, it } from 'vitest'
import { renderMarkdown, sanitizeHtml } from './markdown'

function dom(html: string): HTMLElement {
  const box = document.createElement('div')
  box.innerHTML = html
  return box
}

describe('renderMarkdown', () => {
  it('renders the usual Markdown constructs', () => {
    const box = dom(
      renderMarkdown(
        [
          '# Title',
          '',
          '**bold** *em* ~~gone~~ ++under++ H~2~O x^2^',
          '',
          '| a | b |',
          '|:-:|--:|',
          '| 1 | 2 |',
          '',
          '- [x] done',
          '- [ ] todo',
          '',
          '> quoted',
        ].join('\n'),
      ),
    )
    expect(box.querySelector('h1')?.textContent).toBe('Title')
    expect(box.querySelector('strong')?.textContent).toBe('bold')
    expect(box.querySelector('em')?.textContent).toBe('em')
    expect(box.querySelector('s')?.textContent).toBe('gone')
    expect(box.querySelector('ins')?.textContent).toBe('under')
    expect(box.querySelector('sub')?.textContent).toBe('2')
    expect(box.querySelector('sup')?.textContent).toBe('2')
    expect(box.querySelector('th')?.className).toBe('md-align-center')
    expect(box.querySelector('td:nth-child(2)')?.className).toBe('md-align-right')
    expect(box.querySelectorAll('input[type=checkbox][disabled]')).toHaveLength(2)
    expect(box.querySelector('blockquote')?.textContent?.trim()).toBe('quoted')
    expect(box.querySelector('[style]')).toBeNull()
  })

  it('highlights fenced code of a known language and escapes the rest', () => {
    const box = dom(renderMarkdown('```js\nconst a = "<b>"\n```\n\n```nope\n<i>x</i>\n```'))
    const [known, unknown] = box.querySelectorAll('pre')
    expect(known.className).toBe('hljs')
    expect(known.querySelector('code')?.className).toBe('language-js')
    expect(known.querySelector('.hljs-keyword')?.textContent).toBe('const')
    expect(known.textContent).toContain('const a = "<b>"')
    expect(unknown.querySelector('i')).toBeNull()
    expect(unknown.textContent).toBe('<i>x</i>\n')
  })

  it.each([
    ['raw script tag', '<script>window.__pwned=1</script>', 'script'],
    ['raw event attribute', '<img src=x onerror="window.__pwned=1">', 'img'],
    ['raw iframe', '<iframe src="https://example.com"></iframe>', 'iframe'],
    ['raw svg', '<svg onload="alert(1)"></svg>', 'svg'],
  ])('shows typed HTML as text: %s', (_name, source, tag) => {
    const box = dom(renderMarkdown(source))
    expect(box.querySelector(tag)).toBeNull()
    expect(box.textContent?.trim()).toBe(source)
  })

  it.each([
    ['https', '[a](https://example.com/x)', 'https://example.com/x'],
    ['mailto', '[a](mailto:me@example.com)', 'mailto:me@example.com'],
    ['linkified address', 'see https://example.com/y', 'https://example.com/y'],
    ['javascript', '[a](javascript:alert(1))', null],
    ['encoded javascript', '[a](jav&#x61;script:alert(1))', null],
    ['vbscript', '[a](vbscript:msgbox)', null],
    ['data', '[a](data:text/html;base64,PHNjcmlwdD4=)', null],
    ['file', '[a](file:///etc/passwd)', null],
    ['relative', '[a](/note?article_id=1)', null],
  ])('links: %s', (_name, source, href) => {
    const link = dom(renderMarkdown(source)).querySelector('a')
    if (href === null) {
      expect(link?.getAttribute('href') ?? null).toBeNull()
      return
    }
    expect(link?.getAttribute('href')).toBe(href)
    expect(link?.getAttribute('target')).toBe('_blank')
    expect(link?.getAttribute('rel')).toBe('noopener noreferrer nofollow')
  })

  it.each([
    ['same origin, relative', '![p](/api/v1/files/a.png)', true],
    ['same origin, absolute', `![p](${location.origin}/a.png)`, true],
    ['service origin', '![p](http://127.0.0.1:9503/files/a.png)', true],
    ['inline png', '![p](data:image/png;base64,iVBORw0KGgo=)', true],
    ['foreign host', '![p](https://tracker.example.com/p.gif)', false],
    ['protocol-relative foreign host', '![p](//tracker.example.com/p.gif)', false],
    ['inline svg', '![p](data:image/svg+xml;base64,PHN2Zz4=)', false],
  ])('images: %s', (_name, source, kept) => {
    const box = dom(renderMarkdown(source))
    expect(box.querySelectorAll('img[src]')).toHaveLength(kept ? 1 : 0)
  })
})

describe('sanitizeHtml', () => {
  it.each([
    ['script', '<p>a</p><script>window.__pwned=1</script>', '<p>a</p>'],
    ['style element', '<style>body{display:none}</style><p>a</p>', '<p>a</p>'],
    ['inline style', '<p style="position:fixed">a</p>', '<p>a</p>'],
    ['event attribute', '<p onclick="x()">a</p>', '<p>a</p>'],
    ['iframe', '<iframe src="https://e.com"></iframe>b', 'b'],
    ['object and embed', '<object data="x"></object><embed src="x">b', 'b'],
    ['form and button', '<form action="/x"><button>b</button></form>', 'b'],
    ['svg', '<svg><script>x()</script></svg>b', 'b'],
    ['math', '<math><mi>x</mi></math>b', 'b'],
    ['data attribute', '<span data-x="1">a</span>', '<span>a</span>'],
    [
      'foreign class',
      '<span class="modal hljs-string">a</span>',
      '<span class="hljs-string">a</span>',
    ],
    [
      'foreign image',
      '<img src="https://e.com/p.gif" alt="p">',
      '<img alt="p" loading="lazy" referrerpolicy="no-referrer">',
    ],
    [
      'svg data image',
      '<img src="data:image/svg+xml;base64,PHN2Zz4=">',
      '<img loading="lazy" referrerpolicy="no-referrer">',
    ],
    ['text input', '<input type="text" value="x">b', 'b'],
    [
      'javascript link with target',
      '<a href="javascript:x()" target="_self">a</a>',
      '<a target="_blank" rel="noopener noreferrer nofollow">a</a>',
    ],
  ])('%s', (_name, html, expected) => {
    expect(sanitizeHtml(html)).toBe(expected)
  })
})
