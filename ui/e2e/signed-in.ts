// A browser context signed in as one demo user, opened on the message view.
import { expect, test, type Browser, type BrowserContext, type Page } from '@playwright/test'
import { signInToken } from './reference-service'

export const DEMO = {
  liMing: '13800000001',
  wangFang: '13800000002',
  zhangWei: '13800000003',
  liuYang: '13800000004',
  chenJing: '13800000005',
}

export interface OpenOptions {
  viewport?: { width: number; height: number }
  /** Runs on the new context before its first page loads (traps, routes). */
  prepare?: (context: BrowserContext) => Promise<unknown>
}

export async function openAs(
  browser: Browser,
  baseUrl: string,
  mobile: string,
  { viewport = { width: 1200, height: 800 }, prepare }: OpenOptions = {},
): Promise<Page> {
  const token = await signInToken(baseUrl, mobile)
  const context = await browser.newContext({ viewport })
  await prepare?.(context)
  await context.addInitScript((value) => {
    const entry = { value, expire: Date.now() + 3600_000 }
    window.localStorage.setItem('IM_AUTH_TOKEN', JSON.stringify(entry))
  }, token)
  const page = await context.newPage()
  // The rows are drawn from the session list's reply, which a busy service may take long to
  // give: wait for the reply itself, then for the rows it brings.
  const listed = page.waitForResponse((reply) => reply.url().endsWith('/api/v1/talk/session-list'))
  await page.goto(`${baseUrl}/message`)
  expect((await listed).ok()).toBe(true)
  await expect(page.locator('.talk-item').first()).toBeVisible()
  return page
}

export const row = (page: Page, name: string) =>
  page.locator('.talk-item').filter({ has: page.locator('.talk-item__name', { hasText: name }) })

export const rowNames = (page: Page) => page.locator('.talk-item__name').allTextContents()

export const messageRow = (page: Page, text: string) =>
  page.locator('.message-row').filter({ hasText: text })

export async function rowMenu(page: Page, name: string, entry: string) {
  await row(page, name).click({ button: 'right' })
  await page.locator('.n-dropdown-option').filter({ hasText: entry }).click()
}

/** Screenshots in both themes: the page follows the system's scheme, which the test switches. */
export async function shoot(page: Page, name: string) {
  for (const colorScheme of ['light', 'dark'] as const) {
    await page.emulateMedia({ colorScheme })
    await expect(page.locator('html')).toHaveAttribute('theme-mode', colorScheme)
    await page.screenshot({ path: test.info().outputPath(`${name}-${colorScheme}.png`) })
  }
  await page.emulateMedia({ colorScheme: 'light' })
}
