// Sharing a note with friends: one share token per friend, issued for that friend's account, and
// one chat message each carrying the link. A friend whose token cannot be had is skipped.
import { callApi } from '@/core/api-call'
import { settings } from '@/core/settings'
import { fetchArticleShareToken } from './api'
import { shareLink } from './link-target'
import type { Friend } from './share-port'

export function friendLabel(friend: Friend): string {
  return `${friend.remark || friend.nickname || `用户${friend.user_id}`} (${friend.user_id})`
}

export function shareMessage(sender: string, title: string, link: string): string {
  return (
    `${sender || '我'} 给你分享了一篇笔记 [《${title || '无标题'}》](${link})` +
    '（需登录后打开；链接仅你本人有效，勿转发给他人）'
  )
}

/**
 * The page's own origin when it is served over the web; inside the desktop shell (its own scheme)
 * the service's address, which serves the web interface too.
 */
export function linkOrigin(page: Location = location, apiBaseUrl = settings.apiBaseUrl): string {
  if (page.protocol === 'http:' || page.protocol === 'https:') return page.origin
  try {
    return new URL(apiBaseUrl).origin
  } catch {
    return page.origin
  }
}

export interface ShareOutcome {
  sent: number
  failed: number[]
}

export async function shareWithFriends(
  note: { article_id: number; title: string },
  friendIds: readonly number[],
  sender: string,
  send: (toUserId: number, text: string) => void,
  warn: (text: string) => void,
): Promise<ShareOutcome> {
  const outcome: ShareOutcome = { sent: 0, failed: [] }
  // One after another: the service sees the requests in order and a failure skips only one.
  for (const toUserId of friendIds) {
    const [err, reply] = await callApi(
      fetchArticleShareToken,
      { article_id: note.article_id, to_user_id: toUserId },
      { error: false },
    )
    const token = err ? '' : (reply.share_token ?? '')
    if (!token) {
      warn(`给好友 ${toUserId} 生成分享链接失败，已跳过该位`)
      outcome.failed.push(toUserId)
      continue
    }
    send(
      toUserId,
      shareMessage(sender, note.title, shareLink(linkOrigin(), note.article_id, token)),
    )
    outcome.sent++
  }
  return outcome
}

export function outcomeText(outcome: ShareOutcome): string {
  if (outcome.failed.length === 0)
    return `已发往 ${outcome.sent} 位好友的聊天（每人链接仅本人可用）`
  return `已发往 ${outcome.sent} 位好友，另有 ${outcome.failed.length} 位因生成链接失败未发送`
}

/** Origins whose /note links are this application: the page's own and the service's. */
export function appOrigins(): string[] {
  const origins = [location.origin]
  try {
    origins.push(new URL(settings.apiBaseUrl).origin)
  } catch {
    // Without a readable service address only the page's own links are ours.
  }
  return origins
}
