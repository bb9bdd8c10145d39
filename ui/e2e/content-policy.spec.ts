// The interface under the Content-Security-Policy the reference service sends: it works whole
// (sign-in, socket, messages, uploads, other pages) without the policy ever having to block
// anything, and the injection corpus written straight into storage runs nowhere.
import { expect, test, type Browser, type Page } from '@playwright/test'
import {
  CLEAN,
  fillInjectionStore,
  injectionTrapReport,
  installInjectionTrap,
  liveMarkup,
  requireInjector,
} from './injection-store'
import { walkMessageList } from './message-walk'
import { DEMO_MOBILE, DEMO_PASSWORD, signInToken, useReferenceService } from './reference-service'
import { row } from './signed-in'

const service = useReferenceService()

// A 1 by 1 PNG.
const PIXEL = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==',
  'base64',
)

async function trappedPage(browser: Browser, token?: string): Promise<Page> {
  const context = await browser.newContext({ viewport: { width: 1200, height: 800 } })
  await installInjectionTrap(context)
  if (token) {
    await context.addInitScript((value) => {
      const entry = { value, expire: Date.now() + 3600_000 }
      window.localStorage.setItem('IM_AUTH_TOKEN', JSON.stringify(entry))
    }, token)
  }
  return context.newPage()
}

test('the pages and settings carry the policy, derived from the service address', async () => {
  const origin = new URL(service.baseUrl).host
  for (const path of ['/', '/message', '/settings.js']) {
    const policy = (await fetch(`${service.baseUrl}${path}`)).headers.get('content-security-policy')
    expect(policy, path).toContain("script-src 'self';")
    expect(policy, path).toContain("object-src 'none'")
    expect(policy, path).toContain(`connect-src 'self' http://${origin} ws://${origin}`)
  }
})

test('sign-in, socket, messages and a picture upload work without a violation', async ({
  browser,
}) => {
  const page = await trappedPage(browser)
  await page.goto(`${service.baseUrl}/auth/login`)
  await page.getByPlaceholder('请输入手机号').fill(DEMO_MOBILE)
  await page.getByPlaceholder('请输入密码').fill(DEMO_PASSWORD)
  await page.getByPlaceholder('请输入密码').press('Enter')
  await expect(page).toHaveURL(/\/message$/)
  await expect(page.locator('.menu-rail__status')).toHaveText('在线')

  await row(page, '刘洋').click()
  const editor = page.locator('.message-composer .ql-editor')
  await editor.click()
  await page.keyboard.type('策略之下照常发送')
  await page.keyboard.press('Enter')
  await expect(page.locator('.message-row--own').last()).toContainText('策略之下照常发送')

  await page
    .locator('input[data-chooser="picture"]')
    .setInputFiles({ name: 'dot.png', mimeType: 'image/png', buffer: PIXEL })
  await expect(editor.locator('img')).toHaveAttribute('src', /^http:\/\/127\.0\.0\.1:\d+\//)
  const echoed = page.waitForResponse((r) => r.url().endsWith('/api/v1/message/send') && r.ok())
  await page.keyboard.press('Enter')
  await echoed

  // The other pages load their own chunks and styles under the same policy.
  for (const path of ['/contact', '/note', '/settings']) {
    await page.goto(`${service.baseUrl}${path}`)
    await expect(page.locator('.menu-rail__status')).toHaveText('在线')
  }
  expect(await injectionTrapReport(page)).toEqual(CLEAN)
})

test('no payload written into storage runs in any conversation', async ({ browser }) => {
  requireInjector()
  test.setTimeout(120_000)
  const layout = fillInjectionStore(service, { perCarrier: 30 })
  const page = await trappedPage(browser, await signInToken(service.baseUrl))
  await page.goto(`${service.baseUrl}/message`)
  await expect(page.locator('.talk-item').first()).toBeVisible()
  const found = (await liveMarkup(page)).map((f) => `session list: ${f}`)

  const search = page.locator('.talk-list__header input')
  let shown: string[] = []
  for (const conversation of layout.conversations) {
    await search.fill(conversation.name)
    await page
      .locator('.talk-item')
      .filter({ has: page.getByText(conversation.name, { exact: true }) })
      .first()
      .click()
    await expect(page.locator('.chat-header__name')).toHaveText(conversation.name)
    // Settled: this conversation's messages are shown (none of the previous one's) and every
    // picture has loaded or failed, so whatever a payload could trigger by loading has happened.
    await expect
      .poll(() =>
        page.evaluate((previous) => {
          const list = document.querySelector('.message-list')
          const rows = [...(list?.querySelectorAll<HTMLElement>('.message-row') ?? [])]
          const ids = rows.map((row) => row.dataset.msgId ?? '')
          if (ids.length === 0 || ids.some((id) => previous.includes(id))) return false
          return [...(list?.querySelectorAll('img') ?? [])].every((img) => img.complete)
        }, shown),
      )
      .toBe(true)
    // The list keeps only the rows near the view mounted: walk it from the newest to the oldest.
    // The list is scanned at each position; what lies outside it, once at the end.
    const live: string[] = []
    await walkMessageList(page, { liveMarkupInto: live })
    live.push(...(await liveMarkup(page)))
    found.push(...[...new Set(live)].map((f) => `${conversation.name}: ${f}`))
    shown = await page
      .locator('.message-list .message-row')
      .evaluateAll((rows) => rows.map((row) => (row as HTMLElement).dataset.msgId ?? ''))
  }
  expect(await injectionTrapReport(page)).toEqual(CLEAN)
  expect(found).toEqual([])
})
