// Two users in two browser contexts against the real service: what one sends reaches the other
// live, in the open conversation and in the session list, and a service that goes away while a
// message is on its way neither loses nor doubles it.
import { createHash } from 'node:crypto'
import { expect, test, type Page, type Request, type Route } from '@playwright/test'
import { signInToken, useReferenceService } from './reference-service'
import { DEMO, messageRow, openAs, row } from './signed-in'

const service = useReferenceService()

// A 1 by 1 PNG.
const PIXEL = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==',
  'base64',
)

const editor = (page: Page) => page.locator('.message-composer .ql-editor')
const lastRow = (page: Page) => page.locator('.message-row').last()
const unreadTitle = /^您有新的消息未读\((\d+)\)$/

/** The unread total the window title shows; 0 when it shows the page's own title. */
async function titleCount(page: Page): Promise<number> {
  return Number(unreadTitle.exec(await page.title())?.[1] ?? 0)
}

async function say(page: Page, text: string) {
  await editor(page).click()
  await page.keyboard.type(text)
  await page.keyboard.press('Enter')
}

/** How many messages with exactly this text the service holds in the user's conversation. */
async function countOnService(mobile: string, conversation: string, text: string) {
  const token = await signInToken(service.baseUrl, mobile)
  const post = async (path: string, body: object) => {
    const reply = await fetch(`${service.baseUrl}/api/v1/${path}`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${token}` },
      body: JSON.stringify(body),
    })
    return (await reply.json()) as { items: Record<string, unknown>[] }
  }
  const sessions = await post('talk/session-list', {})
  const session = sessions.items.find((item) => item.name === conversation)
  if (!session) throw new Error(`no conversation ${conversation}`)
  const records = await post('message/records', {
    talk_mode: session.talk_mode,
    to_from_id: session.to_from_id,
    cursor: 0,
    limit: 30,
  })
  return records.items.filter(
    (item) => (JSON.parse(String(item.extra)) as { content?: string }).content === text,
  ).length
}

/** Typing notices go out only from a user who switched them on. */
async function withTypingNotices(page: Page) {
  await page.evaluate(() =>
    localStorage.setItem('IM_ISKEYBOARD', JSON.stringify({ value: true, expire: null })),
  )
  await page.reload()
  await expect(page.locator('.talk-item').first()).toBeVisible()
}

test('what A sends shows live at B, in the list with its count and in the open conversation', async ({
  browser,
}) => {
  test.setTimeout(180_000)
  const b = await openAs(browser, service.baseUrl, DEMO.wangFang)
  const a = await openAs(browser, service.baseUrl, DEMO.liMing)
  await row(a, '王芳').click()

  // B is elsewhere: the row comes to the top with one more unread, and so does the title
  const before = await titleCount(b)
  await say(a, '第一条实时消息')
  await expect(b.locator('.talk-item').first()).toContainText('李明')
  await expect(row(b, '李明').locator('.talk-item__unread')).toHaveText('1')
  await expect(row(b, '李明').locator('.talk-item__summary')).toHaveText('第一条实时消息')
  await expect.poll(() => titleCount(b)).toBe(before + 1)

  // a mention in the group, seen from the list as well
  await row(a, '产品研发群').click()
  await editor(a).click()
  await a.keyboard.type('@')
  await a.keyboard.type('王')
  await expect(a.locator('.ql-mention-list-item')).toHaveCount(1)
  await a.keyboard.press('Enter')
  await expect(editor(a).locator('.mention')).toHaveText('@王芳')
  await a.keyboard.type('请看新需求')
  await a.keyboard.press('Enter')
  await expect(b.locator('.talk-item').first()).toContainText('产品研发群')
  await expect(row(b, '产品研发群').locator('.talk-item__summary')).toContainText('请看新需求')
  await expect.poll(() => titleCount(b)).toBe(before + 2)

  // B opens the private conversation: read, and from now on live in the list of messages
  await row(b, '李明').click()
  await expect(row(b, '李明').locator('.talk-item__unread')).toHaveCount(0)
  await expect.poll(() => titleCount(b)).toBe(before + 1)
  // Switched on only now: the service passes one notice a second per pair, and the first message
  // above would otherwise have sent one less than a second ago on a fast machine.
  await withTypingNotices(a)
  await row(a, '王芳').click()
  // A notice goes out only from the open private conversation, to a peer seen online there
  const peer = a.locator('.chat-header__name')
  await expect(peer).toHaveText('王芳')
  await expect(peer).not.toHaveClass(/chat-header__name--offline/)

  await editor(a).click()
  await a.keyboard.type('正在')
  await expect(b.locator('.chat-header__typing')).toHaveText('对方正在输入...')
  await a.keyboard.press('Enter')
  await expect(lastRow(b)).toContainText('正在')

  const quotedId = await messageRow(a, '第一条实时消息').getAttribute('data-msg-id')
  await a
    .locator(`.message-row[data-msg-id="${quotedId}"]`)
    .locator('.message-row__bubble')
    .click({ button: 'right' })
  await a.locator('.n-dropdown-option').filter({ hasText: '回复' }).click()
  await say(a, '这是回复')
  await expect(lastRow(b)).toContainText('这是回复')
  await expect(lastRow(b).locator('.message-row__quote')).toContainText('第一条实时消息')

  await a
    .locator('input[data-chooser="picture"]')
    .setInputFiles({ name: 'dot.png', mimeType: 'image/png', buffer: PIXEL })
  await expect(editor(a).locator('img')).toHaveCount(1)
  await a.keyboard.press('Enter')
  await expect(lastRow(b).locator('.image-message img')).toHaveAttribute(
    'src',
    /^http:\/\/127\.0\.0\.1:\d+\//,
  )

  // several chunks of varied bytes, so that a chunk in the wrong place would show
  const content = Buffer.alloc(7 * 1024 * 1024)
  for (let i = 0; i < content.length; i += 4) content.writeUInt32LE((i * 2654435761) >>> 0, i)
  await a
    .locator('input[data-chooser="attachment"]')
    .setInputFiles({ name: '设计稿.bin', mimeType: 'application/octet-stream', buffer: content })
  const fileRow = messageRow(b, '设计稿.bin')
  await expect(fileRow).toHaveCount(1, { timeout: 120_000 })
  const fileId = await fileRow.getAttribute('data-msg-id')
  const downloaded = await b.evaluate(async (msgId) => {
    const token = JSON.parse(localStorage.getItem('IM_AUTH_TOKEN') ?? '{}').value as string
    const query = new URLSearchParams({ msg_id: msgId ?? '', talk_mode: '1', token })
    const reply = await fetch(`/api/v1/talk/file-download?${query}`)
    const digest = await crypto.subtle.digest('SHA-256', await reply.arrayBuffer())
    return [...new Uint8Array(digest)].map((n) => n.toString(16).padStart(2, '0')).join('')
  }, fileId)
  expect(downloaded).toBe(createHash('sha256').update(content).digest('hex'))
  const uploads = a.locator('.uploads-modal')
  await expect(uploads.locator('.upload-card__status')).toHaveText('上传完成')
  await uploads.getByRole('button', { name: '关闭' }).click()

  // nothing of this counted as unread at B while the conversation was open
  await expect(row(b, '李明').locator('.talk-item__unread')).toHaveCount(0)

  // a message can be revoked for two minutes only, so a fresh one is
  await say(a, '马上撤回的话')
  const revoked = messageRow(a, '马上撤回的话')
  await expect(revoked.locator('.message-row__status')).toHaveCount(0)
  const revokedId = await revoked.getAttribute('data-msg-id')
  await expect(messageRow(b, '马上撤回的话')).toHaveCount(1)
  await revoked.locator('.message-row__bubble').click({ button: 'right' })
  await a.locator('.n-dropdown-option').filter({ hasText: '撤回' }).click()
  await expect(b.locator(`.message-row[data-msg-id="${revokedId}"]`)).toContainText(
    '此消息已被撤回',
  )
  await expect(row(b, '李明').locator('.talk-item__summary')).toContainText('撤回了一条消息')

  // a draft outlives a reload
  await editor(a).click()
  await a.keyboard.type('还没写完的话')
  await a.reload()
  await row(a, '王芳').click()
  await expect(editor(a)).toContainText('还没写完的话')

  await a.context().close()
  await b.context().close()
})

/**
 * Holds A's next send until the service is down, then lets it and every later attempt go on;
 * resolves once `failures` attempts failed.
 */
async function sendWhileServiceGoesDown(a: Page, text: string, failures: number) {
  let held = false
  await a.route('**/api/v1/message/send', async (route: Route) => {
    if (!held) {
      held = true
      await service.halt()
    }
    await route.continue()
  })
  let failed = 0
  const enough = new Promise<void>((resolve) => {
    a.on('requestfailed', (request: Request) => {
      if (request.url().endsWith('/api/v1/message/send') && ++failed === failures) resolve()
    })
  })
  await say(a, text)
  await enough
}

test('a service down for a moment is bridged by the retries; the message arrives once', async ({
  browser,
}) => {
  test.setTimeout(120_000)
  const a = await openAs(browser, service.baseUrl, DEMO.liMing)
  await row(a, '刘洋').click()
  await sendWhileServiceGoesDown(a, '断线片刻的消息', 2)
  await service.resume()
  const bubble = messageRow(a, '断线片刻的消息')
  await expect(bubble.locator('.message-row__status')).toHaveCount(0, { timeout: 30_000 })
  expect(await countOnService(DEMO.liuYang, '李明', '断线片刻的消息')).toBe(1)

  const b = await openAs(browser, service.baseUrl, DEMO.liuYang)
  await row(b, '李明').click()
  await expect(messageRow(b, '断线片刻的消息')).toHaveCount(1)
  await a.context().close()
  await b.context().close()
})

test('a service down longer than the retries leaves the message failed; resent, it arrives once', async ({
  browser,
}) => {
  test.setTimeout(120_000)
  const a = await openAs(browser, service.baseUrl, DEMO.liMing)
  await row(a, '刘洋').click()
  await a.clock.install()
  const bubble = messageRow(a, '服务停机时的消息')
  const sending = sendWhileServiceGoesDown(a, '服务停机时的消息', 7)
  // The waits between attempts pass on the page's clock.
  await expect
    .poll(
      async () => {
        await a.clock.runFor(2000)
        return bubble.locator('.message-row__status').textContent()
      },
      { timeout: 60_000 },
    )
    .toContain('发送失败')
  await sending
  expect(await a.locator('.message-row__status--failed').count()).toBe(1)

  await service.resume()
  await a.unroute('**/api/v1/message/send')
  // The socket comes back on its own schedule before anything can be sent again.
  await expect
    .poll(
      async () => {
        await a.clock.runFor(1000)
        return a.locator('.menu-rail__status').textContent()
      },
      { timeout: 30_000 },
    )
    .toContain('在线')
  await bubble.getByRole('button', { name: '重新发送' }).click()
  await expect(bubble.locator('.message-row__status')).toHaveCount(0)
  expect(await countOnService(DEMO.liuYang, '李明', '服务停机时的消息')).toBe(1)
  await a.context().close()
})
