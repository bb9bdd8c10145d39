import { beforeEach, expect, it, vi } from 'vitest'
import { ApiError } from '@/core/api-error'
import * as api from './api'
import { linkOrigin, outcomeText, shareWithFriends } from './share-note'

vi.mock('./api', () => ({ fetchArticleShareToken: vi.fn() }))

beforeEach(() => {
  window.$message = { error: vi.fn(), warning: vi.fn(), success: vi.fn() } as never
})

it('sends one message per friend with its own token and skips a friend whose token failed', async () => {
  vi.mocked(api.fetchArticleShareToken).mockImplementation(async (body) => {
    if (body?.to_user_id === 2) throw new ApiError(403, 'not a friend')
    if (body?.to_user_id === 4) return {}
    return { share_token: `tok${body?.to_user_id}` }
  })
  const send = vi.fn()
  const warn = vi.fn()
  const outcome = await shareWithFriends(
    { article_id: 9, title: '' },
    [1, 2, 3, 4],
    'Ann',
    send,
    warn,
  )
  expect(outcome).toEqual({ sent: 2, failed: [2, 4] })
  expect(send.mock.calls.map(([to]) => to)).toEqual([1, 3])
  expect(send.mock.calls[1][1]).toBe(
    `Ann 给你分享了一篇笔记 [《无标题》](${location.origin}/note?article_id=9&share_token=tok3)` +
      '（需登录后打开；链接仅你本人有效，勿转发给他人）',
  )
  expect(warn.mock.calls).toEqual([
    ['给好友 2 生成分享链接失败，已跳过该位'],
    ['给好友 4 生成分享链接失败，已跳过该位'],
  ])
  expect(outcomeText(outcome)).toBe('已发往 2 位好友，另有 2 位因生成链接失败未发送')
})

it('links from the desktop shell point at the service, which serves the web interface', () => {
  const shell = { protocol: 'quoril:', origin: 'quoril://app' } as Location
  expect(linkOrigin(shell, 'http://10.0.0.5:9503/')).toBe('http://10.0.0.5:9503')
  expect(linkOrigin(shell, 'not a url')).toBe('quoril://app')
})
