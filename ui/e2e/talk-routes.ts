// Serves the session and message endpoints from memory through route interception, for views
// that must be measured or looked at with more (or odder) data than the demo seed holds.
import type { Page, Route } from '@playwright/test'

export const SELF_UID = 1

const pad = (n: number) => String(n).padStart(2, '0')
/** Local date-time text n minutes before `base`. */
export function minutesAgo(base: Date, minutes: number): string {
  const t = new Date(base.getTime() - minutes * 60_000)
  return `${t.getFullYear()}-${pad(t.getMonth() + 1)}-${pad(t.getDate())} ${pad(t.getHours())}:${pad(t.getMinutes())}:${pad(t.getSeconds())}`
}

export function manySessions(count: number, now = new Date()) {
  return Array.from({ length: count }, (_, i) => {
    const group = i % 3 === 0
    return {
      talk_mode: group ? 2 : 1,
      to_from_id: i + 2,
      name: group ? `项目群 ${i}` : `同事 ${i}`,
      remark: i % 7 === 0 && !group ? `备注 ${i}` : '',
      avatar: '',
      is_top: i < 5 ? 1 : 2,
      is_disturb: i % 11 === 0 ? 1 : 2,
      is_robot: 2,
      unread_num: i % 4 === 0 ? (i % 150) + 1 : 0,
      msg_text: `最后一条消息 ${i} &lt;b&gt;不加粗&lt;/b&gt;`,
      updated_at: minutesAgo(now, i * 17),
    }
  })
}

/** `total` messages of one conversation, newest last; ids m1..m<total>. */
export function history(total: number, peer: number, now = new Date()) {
  return Array.from({ length: total }, (_, i) => ({
    msg_id: `m${i + 1}`,
    msg_type: 1,
    from_id: i % 2 ? SELF_UID : peer,
    nickname: i % 2 ? '我' : `同事 ${peer}`,
    avatar: '',
    send_time: minutesAgo(now, (total - i) * 3),
    is_revoked: 0,
    extra: JSON.stringify({ content: `第 ${i + 1} 条消息 &lt;i&gt;纯文本&lt;/i&gt;` }),
    quote: '{}',
  }))
}

const json = (route: Route, body: unknown) =>
  route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(body) })

/**
 * Signs the page in with a stored token and answers the endpoints of the message view; the
 * realtime socket is refused, so the page stays on what these routes return.
 */
export async function serveTalk(
  page: Page,
  data: { sessions: object[]; messages: ReturnType<typeof history> },
) {
  await page.addInitScript((uid) => {
    const entry = { value: 'e2e-token', expire: Date.now() + 3600_000 }
    window.localStorage.setItem('IM_AUTH_TOKEN', JSON.stringify(entry))
    window.localStorage.setItem('user', JSON.stringify({ uid, nickname: '我' }))
  }, SELF_UID)
  await page.routeWebSocket(/\/wss\//, (socket) => socket.close())
  await page.route('**/api/v1/**', async (route) => {
    const path = new URL(route.request().url()).pathname
    const body = (route.request().postDataJSON() ?? {}) as Record<string, number>
    if (path.endsWith('/talk/session-list')) return json(route, { items: data.sessions })
    if (path.endsWith('/message/records')) {
      // Cursor: how many of the newest messages the client already has.
      const skip = body.cursor ?? 0
      const end = data.messages.length - skip
      const items = data.messages.slice(Math.max(0, end - body.limit), end).reverse()
      return json(route, { items, cursor: skip + items.length })
    }
    if (path.endsWith('/user/setting')) {
      return json(route, { user_info: { uid: SELF_UID, nickname: '我' }, setting: {} })
    }
    if (path.endsWith('/contact/online-status')) return json(route, { online_status: 'Y' })
    if (path.endsWith('/group/member-list')) return json(route, { items: [] })
    return json(route, {})
  })
}
