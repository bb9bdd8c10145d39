// The markup is checked in jsdom: happy-dom's parser drops leading text, which the sanitiser relies on.
// @vitest-environment jsdom
import { describe, expect, it } from 'vitest'
import { sanitizeMessageMarkup } from './sanitize'
import { mixedTextMarkup, textMessageMarkup } from './text-markup'

const BASE = 'https://emoji.example.com/qq/'
const markup = (escaped: string) => textMessageMarkup(escaped, { emojiBase: BASE })

describe('text message markup', () => {
  it.each([
    ['plain text', 'hello', 'hello'],
    [
      'markdown link then a bare address before a full stop',
      '看[文档](https://a.cn/x?y=1&amp;z=2) 和 https://b.cn/p.',
      '看<a href="https://a.cn/x?y=1&amp;z=2" target="_blank" rel="noopener noreferrer">文档</a> 和 <a href="https://b.cn/p" alt="link">https://b.cn/p</a>.',
    ],
    [
      'address ending in a question mark',
      'see http://a.cn/q?',
      'see <a href="http://a.cn/q" alt="link">http://a.cn/q</a>?',
    ],
    [
      'ftp and file addresses stay text',
      'ftp://a.cn/x file:///etc/passwd',
      'ftp://a.cn/x file:///etc/passwd',
    ],
    [
      'javascript in a markdown link stays text',
      '[x](javascript:alert(1))',
      '[x](javascript:alert(1))',
    ],
    [
      'emoticon codes, twice in a row',
      '[微笑][微笑]',
      `<img class="emoji" src="${BASE}0.gif" alt="[微笑]"><img class="emoji" src="${BASE}0.gif" alt="[微笑]">`,
    ],
    [
      'upper-case code only',
      '[OK] [ok] [微笑',
      `<img class="emoji" src="${BASE}89.gif" alt="[OK]"> [ok] [微笑`,
    ],
    [
      'codes against a link, a mention and unknown bracket words',
      'https://a.cn/x[强]@李明[微笑] [未知][哈] [NO][No]',
      `<a href="https://a.cn/x" alt="link">https://a.cn/x</a><img class="emoji" src="${BASE}79.gif" alt="[强]"><span class="text-mention">@李明</span><img class="emoji" src="${BASE}0.gif" alt="[微笑]"> [未知][哈] <img class="emoji" src="${BASE}88.gif" alt="[NO]">[No]`,
    ],
    ['a mention up to the blank', '@李明 你好', '<span class="text-mention">@李明</span> 你好'],
    ['a mail address colours from the @', 'a@b.cn', 'a<span class="text-mention">@b.cn</span>'],
    [
      'no mention inside an address',
      'https://a.cn/@x',
      '<a href="https://a.cn/@x" alt="link">https://a.cn/@x</a>',
    ],
    [
      'escaped markup stays text',
      '&lt;img src=x onerror=alert(1)&gt;',
      '&lt;img src=x onerror=alert(1)&gt;',
    ],
    [
      'markup stored unescaped stays text',
      '<script>window.__pwned=1</script>',
      '&lt;script&gt;window.__pwned=1&lt;/script&gt;',
    ],
    [
      'quotes cannot leave an attribute',
      'https://a.cn/"onmouseover="alert(1)',
      '<a href="https://a.cn/" alt="link">https://a.cn/</a>"onmouseover="alert(1)',
    ],
    [
      'markup in a link label stays text',
      '[&lt;b&gt;x&lt;/b&gt;](https://a.cn)',
      '<a href="https://a.cn" target="_blank" rel="noopener noreferrer">&lt;b&gt;x&lt;/b&gt;</a>',
    ],
    ['entities the user typed', '&amp;lt; &amp;amp;', '&amp;lt; &amp;amp;'],
  ])('%s', (_, input, expected) => {
    expect(markup(input)).toBe(expected)
  })

  it('leaves codes as text while the picture service is not configured', () => {
    expect(textMessageMarkup('[微笑]', { emojiBase: '' })).toBe('[微笑]')
  })

  it('gives mixed text parts links and emoticons but no mention colour', () => {
    expect(mixedTextMarkup('@a https://x.cn [强]', { emojiBase: BASE })).toBe(
      `@a <a href="https://x.cn" alt="link">https://x.cn</a> <img class="emoji" src="${BASE}79.gif" alt="[强]">`,
    )
  })
})

describe('message markup allow-list', () => {
  it.each([
    ['<a href="javascript:alert(1)">x</a>', '<a>x</a>'],
    ['<a href=" JaVaScRiPt:alert(1)">x</a>', '<a>x</a>'],
    ['<a href="data:text/html,x">x</a>', '<a>x</a>'],
    ['<a href="vbscript:x">x</a>', '<a>x</a>'],
    ['<a href="mailto:a@b.cn" onclick="x()">m</a>', '<a href="mailto:a@b.cn">m</a>'],
    ['<img class="emoji" src="x" onerror="alert(1)">', '<img class="emoji">'],
    ['<span style="color:red" data-x="1">s</span>', '<span>s</span>'],
    ['<svg><script>alert(1)</script></svg><b>b</b>', 'b'],
  ])('%s', (input, expected) => expect(sanitizeMessageMarkup(input)).toBe(expected))
})
