import { expect, test, type Page } from '@playwright/test'
import { signInToken, useReferenceService } from './reference-service'
import { DEMO, messageRow, openAs, row } from './signed-in'

// Messages of the drawn kinds are sent over the API by 王芳 to 李明, who looks at them.
const service = useReferenceService()

type Json = Record<string, unknown>

async function api(token: string, path: string, body: Json | FormData): Promise<Json> {
  const form = body instanceof FormData
  const reply = await fetch(`${service.baseUrl}${path}`, {
    method: 'POST',
    headers: {
      Authorization: `Bearer ${token}`,
      ...(form ? {} : { 'Content-Type': 'application/json' }),
    },
    body: form ? body : JSON.stringify(body),
  })
  const json = (await reply.json()) as Json
  if (!reply.ok) throw new Error(`${path}: ${JSON.stringify(json)}`)
  return json
}

/** A stored file sent as a file message in one chunk. */
async function sendFile(token: string, to: Json, name: string, bytes: Buffer) {
  const init = await api(token, '/api/v1/upload/init-multipart', {
    file_name: name,
    file_size: bytes.length,
  })
  const chunk = new FormData()
  chunk.set('file', new Blob([new Uint8Array(bytes)]), name)
  chunk.set('upload_id', String(init.upload_id))
  chunk.set('split_index', '1')
  chunk.set('split_num', '1')
  await api(token, '/api/v1/upload/multipart', chunk)
  await api(token, '/api/v1/message/send', {
    type: 'file',
    ...to,
    body: { upload_id: init.upload_id },
  })
}

// A one-page PDF that says "Quoril": the smallest file the PDF renderer draws.
const PDF = Buffer.from(
  '%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n' +
    '2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n' +
    '3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 100]/Contents 4 0 R' +
    '/Resources<</Font<</F1 5 0 R>>>>>>endobj\n' +
    '4 0 obj<</Length 40>>stream\nBT /F1 24 Tf 20 40 Td (Quoril) Tj ET\nendstream endobj\n' +
    '5 0 obj<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n',
)

// 2x1 PNG stored under a name that carries its size, as the composer's uploads are.
const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAYAAAD0In+KAAAAEUlEQVR4nGP4z8DAwMDAwAAADgABAl3fGxUAAAAASUVORK5CYII=',
  'base64',
)

let sent = false
async function sendKinds() {
  if (sent) return
  sent = true
  const wang = await signInToken(service.baseUrl, DEMO.wangFang)
  const li = await signInToken(service.baseUrl, DEMO.liMing)
  const sessions = (await api(li, '/api/v1/talk/session-list', {})).items as Json[]
  const peer = sessions.find((s) => s.name === '王芳' && s.talk_mode === 1)
  const liUid = Number(
    ((await api(wang, '/api/v1/talk/session-list', {})).items as Json[]).find(
      (s) => s.name === '李明' && s.talk_mode === 1,
    )?.to_from_id,
  )
  expect(peer).toBeDefined()
  const to = { talk_mode: 1, to_from_id: liUid }
  const send = (type: string, body: Json) =>
    api(wang, '/api/v1/message/send', { type, ...to, body })

  const picture = new FormData()
  picture.set('file', new Blob([new Uint8Array(PNG)], { type: 'image/png' }), '1000x500.png')
  picture.set('width', '1000')
  picture.set('height', '500')
  const stored = await api(wang, '/api/v1/upload/media-file', picture)
  const src = String(stored.src ?? (stored.data as Json | undefined)?.src)

  await send('text', {
    content:
      '看[文档](https://docs.example.com/a?b=1) 和 https://example.com/x. @李明 好 <b>粗</b>',
    text: '',
    mentions: [],
  })
  await send('code', {
    lang: 'typescript',
    code: 'const answer: number = 42\nexport default answer',
  })
  await send('image', { url: src, width: 1000, height: 500, size: PNG.length })
  await send('mixed', {
    items: [
      { type: 1, content: '图文 https://example.com/m' },
      { type: 3, content: src },
    ],
  })
  await sendFile(wang, to, '说明.txt', Buffer.from('第一行\n<script>window.__pwned=1</script>\n'))
  await sendFile(wang, to, '报告.pdf', PDF)
  await sendFile(wang, to, '数据.bin', Buffer.from([0, 1, 2, 3]))
}

async function openKinds(browser: Parameters<typeof openAs>[0], theme = 'light'): Promise<Page> {
  await sendKinds()
  const page = await openAs(browser, service.baseUrl, DEMO.liMing)
  await page.evaluate(
    (value) => localStorage.setItem('IM_THEMEMODE', JSON.stringify({ value, expire: null })),
    theme,
  )
  await page.reload()
  await row(page, '王芳').click()
  await expect(messageRow(page, '数据.bin')).toBeVisible()
  return page
}

test('each kind is drawn by its own view, in both themes', async ({ browser }) => {
  for (const theme of ['light', 'dark']) {
    const page = await openKinds(browser, theme)
    const text = messageRow(page, '看文档')
    await expect(text.locator('a')).toHaveCount(2)
    await expect(text.locator('a').first()).toHaveAttribute(
      'href',
      'https://docs.example.com/a?b=1',
    )
    await expect(text.locator('a').nth(1)).toHaveText('https://example.com/x')
    await expect(text.locator('.text-mention')).toHaveText('@李明')
    await expect(text.locator('b')).toHaveCount(0)
    await expect(text).toContainText('<b>粗</b>')

    const code = page.locator('.code-message').filter({ hasText: 'answer' })
    await expect(code.locator('.code-message__lang')).toHaveText('typescript')
    await expect(code.locator('.code-message__numbers li')).toHaveText(['1', '2'])
    await expect(code.locator('.hljs-keyword').first()).toHaveText('const')

    // the picture keeps the box its address names before and after it loads
    const picture = page.locator('.message-row .image-message').first()
    await expect(picture.locator('img')).toHaveAttribute('src', /1000x500\.png$/)
    expect(await picture.boundingBox()).toMatchObject({ width: 250, height: 125 })
    await expect(page.locator('.mixed-message a')).toHaveText('https://example.com/m')

    const file = page.locator('.file-message').filter({ hasText: '说明.txt' })
    await expect(file).toContainText('(')
    await expect(file.locator('.file-message__ext')).toHaveText('txt')
    await page.screenshot({ path: test.info().outputPath(`kinds-${theme}.png`) })
    await page.context().close()
  }
})

test('the preview shows text as text, draws a PDF, and says when it cannot', async ({
  browser,
}) => {
  const page = await openKinds(browser)
  const preview = (name: string) =>
    page
      .locator('.file-message')
      .filter({ hasText: name })
      .getByRole('button', { name: '在线预览' })

  await preview('说明.txt').click()
  await expect(page.locator('.file-preview__text')).toHaveText(
    '第一行\n<script>window.__pwned=1</script>\n',
  )
  expect(await page.evaluate(() => (window as { __pwned?: unknown }).__pwned)).toBeUndefined()
  await page.keyboard.press('Escape')

  await preview('报告.pdf').click()
  const canvas = page.locator('.file-preview__page')
  await expect(canvas).toHaveCount(1)
  // drawn: some pixel of the page is dark (the word on it)
  await expect
    .poll(() =>
      canvas.evaluate((c: HTMLCanvasElement) => {
        const pixels = c.getContext('2d')?.getImageData(0, 0, c.width, c.height).data ?? []
        for (let i = 0; i < pixels.length; i += 4) if ((pixels[i] ?? 255) < 100) return true
        return false
      }),
    )
    .toBe(true)
  await page.screenshot({ path: test.info().outputPath('preview-pdf.png') })
  await page.keyboard.press('Escape')

  await preview('数据.bin').click()
  await expect(page.locator('.file-preview')).toContainText('暂不支持在线预览此类型的文件')
  await page.context().close()
})

test('the menu copies, quotes, downloads, revokes and deletes', async ({ browser }) => {
  const page = await openKinds(browser)
  await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], {
    origin: service.baseUrl,
  })
  const menu = page.locator('.n-dropdown-option')
  const open = async (text: string) =>
    messageRow(page, text).last().locator('.message-row__bubble').click({ button: 'right' })

  await open('看文档')
  await expect(menu).toHaveText(['复制', '回复', '删除', '多选'])
  await menu.filter({ hasText: '复制' }).click()
  await expect
    .poll(() => page.evaluate(() => navigator.clipboard.readText()))
    .toBe('看[文档](https://docs.example.com/a?b=1) 和 https://example.com/x. @李明 好 <b>粗</b>')

  await open('看文档')
  await menu.filter({ hasText: '回复' }).click()
  await expect(page.locator('.quote-card')).toContainText('王芳')

  const picture = page.locator('.message-row').filter({ has: page.locator('.image-message') })
  await picture.first().locator('.message-row__bubble').click({ button: 'right' })
  await expect(menu).toHaveText(['复制', '回复', '删除', '多选', '下载', '收藏'])
  const download = page.waitForEvent('download')
  await menu.filter({ hasText: '下载' }).click()
  expect((await download).suggestedFilename()).toMatch(/1000x500\.png$/)

  await page.locator('.rich-editor .ql-editor, .ql-editor').first().click()
  await page.keyboard.type('马上撤回')
  await page.keyboard.press('Enter')
  const own = messageRow(page, '马上撤回')
  await expect(own.locator('.message-row__status')).toHaveCount(0)
  await open('马上撤回')
  await menu.filter({ hasText: '撤回' }).click()
  await expect(page.locator('.message-row').last()).toHaveText('此消息已被撤回')

  await open('数据.bin')
  await menu.filter({ hasText: '删除' }).click()
  await expect(messageRow(page, '数据.bin')).toHaveCount(0)
  await page.context().close()
})

test('the demo group of every kind draws each of them', async ({ browser }) => {
  // Two themes, each paged to its first message and walked with a screenshot per screen.
  test.setTimeout(120_000)
  for (const theme of ['light', 'dark']) {
    const page = await openAs(browser, service.baseUrl, DEMO.liMing)
    await page.evaluate(
      (value) => localStorage.setItem('IM_THEMEMODE', JSON.stringify({ value, expire: null })),
      theme,
    )
    await page.reload()
    await row(page, '消息类型一览').click()
    const scroller = page.locator('.chat-plus__scroller')
    const line = page.locator('.message-list__load-more')
    await expect(async () => {
      await scroller.evaluate(async (element) => {
        element.scrollTop = element.clientHeight
        await new Promise(requestAnimationFrame)
        element.scrollTop = 0
      })
      await expect(line).toHaveText('― 没有更多消息 ―', { timeout: 2000 })
    }).toPass({ timeout: 60_000 })
    await scroller.evaluate((element) => (element.scrollTop = 0))
    await expect(page.locator('.message-row').first()).toContainText('创建了群聊')
    // walk down a screen at a time, noting which views were drawn
    const views = new Set<string>()
    for (let shot = 0; shot < 12; shot++) {
      await page.evaluate(
        () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))),
      )
      const seen = await page
        .locator('.message-row *')
        .evaluateAll((all) => all.flatMap((element) => [...element.classList]))
      seen.forEach((name) => views.add(name))
      await page.screenshot({ path: test.info().outputPath(`demo-${theme}-${shot}.png`) })
      const end = await scroller.evaluate((element) => {
        const atEnd = element.scrollTop + element.clientHeight >= element.scrollHeight - 2
        element.scrollTop += element.clientHeight * 0.9
        return atEnd
      })
      if (end) break
    }
    for (const view of [
      'text-message',
      'code-message',
      'image-message',
      'audio-message',
      'file-message',
      'forward-message',
      'login-message',
      'mixed-message',
      'group-notice-message',
      'call-line',
      'sys-tpl__user',
      'unknown-message',
    ])
      expect(views, view).toContain(view)
    await page.context().close()
  }
})
