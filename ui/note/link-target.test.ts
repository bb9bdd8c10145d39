import { describe, expect, it } from 'vitest'
import { linkTarget, noteLinkRoute, shareLink } from './link-target'

describe('linkTarget', () => {
  it.each([
    [{ article_id: '12', share_token: ' ab ' }, '', { articleId: 12, shareToken: 'ab' }],
    [{ article_id: ['7', '8'], share_token: ['t1', 't2'] }, '', { articleId: 7, shareToken: 't1' }],
    [{}, '#/note?article_id=5&share_token=cd', { articleId: 5, shareToken: 'cd' }],
    [{ article_id: '9' }, '', { articleId: 9, shareToken: '' }],
    [{ article_id: '0' }, '', null],
    [{ article_id: 'x1' }, '', null],
    [{}, '', null],
  ])('%j %j', (query, hash, expected) => {
    expect(linkTarget(query, hash)).toEqual(expected)
  })

  it('reads back what shareLink writes', () => {
    const url = new URL(shareLink('http://127.0.0.1:9503', 4, 'f00d'))
    expect(url.pathname).toBe('/note')
    expect(linkTarget(Object.fromEntries(url.searchParams), '')).toEqual({
      articleId: 4,
      shareToken: 'f00d',
    })
  })
})

describe('noteLinkRoute', () => {
  const origins = ['http://127.0.0.1:9503']
  it.each([
    ['http://127.0.0.1:9503/note?article_id=4&share_token=ab', '/note?article_id=4&share_token=ab'],
    ['http://127.0.0.1:9503/note?share_token=ab', null],
    ['http://127.0.0.1:9503/message?article_id=4', null],
    ['https://evil.example/note?article_id=4&share_token=ab', null],
  ])('%s', (href, route) => {
    expect(noteLinkRoute(new URL(href), origins)).toBe(route)
  })
})
