import { expect, test, type Page, type Request } from '@playwright/test'
import { useReferenceService } from './reference-service'
import { DEMO, messageRow, openAs, row } from './signed-in'

const service = useReferenceService()
// Chromium's stand-in microphone, granted without asking, for the voice recorder; nothing
// else here uses media devices.
test.use({
  launchOptions: {
    executablePath: process.env.QUORIL_CHROMIUM ?? '/usr/bin/chromium',
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--no-first-run',
      '--use-fake-ui-for-media-stream',
      '--use-fake-device-for-media-stream',
    ],
  },
})

// A 1 by 1 PNG.
const PIXEL = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==',
  'base64',
)

const editor = (page: Page) => page.locator('.message-composer .ql-editor')
const lastOwn = (page: Page) => page.locator('.message-row--own').last()

/** The next message/send request's body, once the action has made it. */
async function sent(page: Page, action: () => Promise<unknown>): Promise<Record<string, unknown>> {
  const request = page.waitForRequest(
    (req: Request) => req.url().endsWith('/api/v1/message/send') && req.method() === 'POST',
  )
  await action()
  return (await request).postDataJSON() as Record<string, unknown>
}

async function openGroup(page: Page) {
  await row(page, '产品研发群').click()
  await expect(page.locator('.chat-header__count')).toHaveText('(5 人)')
  await editor(page).click()
}

test('text, mentions and a quote are sent from the editor and stay after a reload', async ({
  browser,
}) => {
  const page = await openAs(browser, service.baseUrl, DEMO.liMing)
  await openGroup(page)

  // Shift+Enter breaks the line; blanks and breaks around the message are not sent
  const text = await sent(page, async () => {
    await page.keyboard.type('  第一条消息')
    await page.keyboard.press('Shift+Enter')
    await page.keyboard.type('第二行  ')
    await page.keyboard.press('Shift+Enter')
    await page.keyboard.press('Enter')
  })
  expect(text).toMatchObject({
    type: 'text',
    talk_mode: 2,
    body: { content: '第一条消息\n第二行', text: '第一条消息\n第二行', mentions: [] },
  })
  expect(text.msg_id).toMatch(/^[0-9a-f]{32}$/)
  await expect(lastOwn(page).locator('.message-row__bubble')).toHaveText('第一条消息\n第二行')
  await expect(lastOwn(page).locator('.message-row__status')).toHaveCount(0)
  await expect(editor(page)).toHaveText('')

  // "@" opens the member list; a CJK search narrows it, Enter picks instead of sending
  await page.keyboard.type('@')
  const list = page.locator('.ql-mention-list-item')
  await expect(list.first()).toHaveText('全所有人')
  await page.keyboard.type('王')
  await expect(list).toHaveCount(1)
  await page.keyboard.press('Enter')
  await expect(editor(page).locator('.mention')).toHaveText('@王芳')
  const mention = await sent(page, async () => {
    await page.keyboard.type('请看一下')
    await page.keyboard.press('Enter')
  })
  expect(mention.body).toMatchObject({ content: '@王芳 请看一下', mentions: [expect.any(Number)] })
  expect((mention.body as { mentions: number[] }).mentions[0]).toBeGreaterThan(0)

  // answering a message: one quote card however often "回复" is chosen
  const quotedId = await messageRow(page, '我这边也没问题').getAttribute('data-msg-id')
  const quoted = page.locator(`.message-row[data-msg-id="${quotedId}"]`)
  for (let i = 0; i < 2; i++) {
    await quoted.locator('.message-row__bubble').click({ button: 'right' })
    await page.locator('.n-dropdown-option').filter({ hasText: '回复' }).click()
  }
  await expect(editor(page).locator('.quote-card')).toHaveCount(1)
  await expect(editor(page).locator('.quote-card__describe')).toHaveText('我这边也没问题')
  const quote = await sent(page, async () => {
    await page.keyboard.type('同意')
    await page.keyboard.press('Enter')
  })
  expect(quote).toMatchObject({ type: 'text', body: { content: '同意' } })
  expect(quote.quote_id).toBe(quotedId)
  await expect(lastOwn(page).locator('.message-row__quote')).toContainText('回复：')
  await expect(lastOwn(page).locator('.message-row__quote')).toContainText('我这边也没问题')

  // the "×" of a card takes it away again
  await quoted.locator('.message-row__bubble').click({ button: 'right' })
  await page.locator('.n-dropdown-option').filter({ hasText: '回复' }).click()
  await editor(page).locator('.quote-card__close').click()
  await expect(editor(page).locator('.quote-card')).toHaveCount(0)

  await page.reload()
  await row(page, '产品研发群').click()
  for (const content of ['第二行', '@王芳 请看一下', '同意']) {
    await expect(messageRow(page, content)).toHaveCount(1)
  }
  await page.context().close()
})

test('a picture, a code message and a file through the chunked upload', async ({ browser }) => {
  const page = await openAs(browser, service.baseUrl, DEMO.liMing)
  await row(page, '刘洋').click()
  await editor(page).click()

  await page
    .locator('input[data-chooser="picture"]')
    .setInputFiles({ name: 'dot.png', mimeType: 'image/png', buffer: PIXEL })
  const picture = editor(page).locator('img')
  await expect(picture).toHaveAttribute('src', /^http:\/\/127\.0\.0\.1:\d+\//)
  const src = await picture.getAttribute('src')
  const image = await sent(page, () => page.keyboard.press('Enter'))
  expect(image).toMatchObject({ type: 'image', talk_mode: 1, body: { url: src, size: 10000 } })

  // a pasted picture between words makes one mixed message
  await page.keyboard.type('看图')
  await page.evaluate(
    (bytes) => {
      const data = new DataTransfer()
      data.items.add(new File([new Uint8Array(bytes)], 'paste.png', { type: 'image/png' }))
      const paste = new ClipboardEvent('paste', {
        clipboardData: data,
        bubbles: true,
        cancelable: true,
      })
      document.querySelector('.message-composer .ql-editor')?.dispatchEvent(paste)
    },
    [...PIXEL],
  )
  await expect(editor(page).locator('img')).toHaveCount(1)
  await page.keyboard.type('完')
  const mixed = await sent(page, () => page.keyboard.press('Enter'))
  expect(mixed).toMatchObject({
    type: 'mixed',
    body: { items: [{ type: 1, content: '看图' }, { type: 3 }, { type: 1, content: '完' }] },
  })

  await page.locator('.composer-toolbar__item', { hasText: '代码' }).click()
  const dialog = page.locator('.n-card', { hasText: '代码消息' })
  const send = dialog.getByRole('button', { name: '发送' })
  await expect(send).toBeDisabled()
  await dialog.locator('.n-select').click()
  await page.locator('.n-base-select-option', { hasText: 'Json' }).click()
  await dialog.locator('textarea').fill('{"a":[1,2]}')
  const code = await sent(page, () => send.click())
  expect(code).toMatchObject({
    type: 'code',
    body: { lang: 'json', code: '{\n  "a": [\n    1,\n    2\n  ]\n}' },
  })
  await expect(dialog).toHaveCount(0)

  // larger than any chunk size the service would choose for it, so that it goes in pieces
  const content = Buffer.alloc(3 * 1024 * 1024 + 17, 'quoril ')
  const chunks: string[] = []
  page.on('request', (req) => {
    if (req.url().endsWith('/api/v1/upload/multipart')) chunks.push(req.url())
  })
  const file = await sent(page, () =>
    page
      .locator('input[data-chooser="attachment"]')
      .setInputFiles({ name: '周报.txt', mimeType: 'text/plain', buffer: content }),
  )
  expect(file).toMatchObject({
    type: 'file',
    talk_mode: 1,
    body: { upload_id: expect.any(String) },
  })
  const drawer = page.locator('.uploads-modal')
  await expect(drawer).toContainText('上传管理 (1/1)')
  await expect(drawer.locator('.upload-card__status')).toHaveText('上传完成')
  await expect(drawer).toContainText('名称：周报.txt')
  await expect(drawer).toContainText('大小：3.15MB')
  expect(chunks.length).toBeGreaterThan(1)
  await drawer.getByRole('button', { name: '关闭' }).click()
  await expect(drawer).toHaveCount(0)

  await page.reload()
  await row(page, '刘洋').click()
  await expect(messageRow(page, '周报.txt')).toHaveCount(1)
  await expect(messageRow(page, '"a": [')).toHaveCount(1)
  await page.context().close()
})

test('a draft with a mention survives a reload and leaves once sent', async ({ browser }) => {
  const page = await openAs(browser, service.baseUrl, DEMO.zhangWei)
  await openGroup(page)
  await page.keyboard.type('@')
  await page.keyboard.type('陈')
  await expect(page.locator('.ql-mention-list-item')).toHaveText(['陈陈静'])
  await page.keyboard.press('Enter')
  await page.keyboard.type('明天再说')

  await row(page, '王芳').click()
  await expect(row(page, '产品研发群').locator('.talk-item__summary')).toHaveText(
    '[草稿] @陈静 明天再说',
  )
  await page.reload()
  await expect(row(page, '产品研发群').locator('.talk-item__summary')).toHaveText(
    '[草稿] @陈静 明天再说',
  )
  await row(page, '产品研发群').click()
  await expect(editor(page).locator('.mention')).toHaveText('@陈静')
  await expect(editor(page)).toContainText('明天再说')

  await sent(page, () => page.keyboard.press('Enter'))
  await expect(editor(page)).toHaveText('')
  await row(page, '王芳').click()
  await expect(row(page, '产品研发群').locator('.talk-item__draft')).toHaveCount(0)
  expect(await page.evaluate(() => localStorage.getItem('editor-draft'))).toBe('{"items":{}}')
  await page.context().close()
})

test('a message that cannot be delivered is marked failed and can be sent again', async ({
  browser,
}) => {
  const page = await openAs(browser, service.baseUrl, DEMO.wangFang)
  await row(page, '产品研发群').click()
  await page.clock.install()
  // The network drops every send for now; the composer retries seven times with growing waits.
  await page.route('**/api/v1/message/send', (route) => route.abort('internetdisconnected'))
  await editor(page).click()
  await page.keyboard.type('断网时写的')
  await page.keyboard.press('Enter')
  const bubble = lastOwn(page)
  await expect(bubble.locator('.message-row__status--sending')).toBeVisible()
  await expect
    .poll(
      async () => {
        await page.clock.runFor(2000)
        return bubble.locator('.message-row__status').textContent()
      },
      { timeout: 20_000 },
    )
    .toContain('发送失败')
  await expect(page.locator('.n-message')).toContainText('网络连接失败，请重试')

  // not on the service, yet not lost by opening another conversation and coming back
  await row(page, '李明').click()
  await row(page, '产品研发群').click()
  await expect(messageRow(page, '断网时写的')).toContainText('发送失败')

  await page.unroute('**/api/v1/message/send')
  const again = await sent(page, () => bubble.getByRole('button', { name: '重新发送' }).click())
  expect(again.msg_id).toBe(await bubble.getAttribute('data-msg-id'))
  await expect(bubble.locator('.message-row__status')).toHaveCount(0)

  await page.reload()
  await row(page, '产品研发群').click()
  await expect(messageRow(page, '断网时写的')).toHaveCount(1)
  await page.context().close()
})

test('a voice recording is sent as a WAV file message', async ({ browser }) => {
  const page = await openAs(browser, service.baseUrl, DEMO.liMing)
  await row(page, '刘洋').click()
  await page.locator('.composer-toolbar__item', { hasText: '语音消息' }).click()
  const dialog = page.locator('.n-card', { hasText: '语音录制' })
  await dialog.getByRole('button', { name: '开始录音' }).click()
  await expect(dialog).toContainText('正在录音 00:00:01')
  await dialog.getByRole('button', { name: '结束录音' }).click()
  await expect(dialog).toContainText('已暂停录音')
  await expect(dialog.getByRole('button', { name: '重新录音' })).toBeVisible()

  const init = page.waitForRequest((req) => req.url().endsWith('/api/v1/upload/init-multipart'))
  const file = await sent(page, () => dialog.getByRole('button', { name: '发送录音' }).click())
  const announced = (await init).postDataJSON() as { file_name: string; file_size: number }
  expect(announced.file_name).toBe('在线录音.wav')
  // a 44-byte header and whole 16-bit samples of at least a second of sound
  expect((announced.file_size - 44) % 2).toBe(0)
  expect(announced.file_size).toBeGreaterThan(44 + 2 * 8000)
  expect(file).toMatchObject({ type: 'file', talk_mode: 1 })
  await expect(dialog).toHaveCount(0)
  await expect(page.locator('.uploads-modal .upload-card__status')).toHaveText('上传完成')
  await page.context().close()
})
