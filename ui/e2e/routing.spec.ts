import { expect, test, type Page } from '@playwright/test'

async function signIn(page: Page) {
  // A made-up token: keep any service that happens to run from answering (and revoking) it.
  await page.route('**/api/v1/**', (route) => route.abort())
  await page.addInitScript(() => {
    const entry = { value: 'e2e-token', expire: Date.now() + 3600_000 }
    window.localStorage.setItem('IM_AUTH_TOKEN', JSON.stringify(entry))
  })
}

test.describe('routing and the sign-in guard', () => {
  test('a guarded section while signed out leads to sign-in with the resolved redirect', async ({
    page,
  }) => {
    await page.goto('/contact')
    await expect(page).toHaveURL(/\/auth\/login\?redirect=/)
    expect(new URL(page.url()).searchParams.get('redirect')).toBe('/contact/friend')
    await expect(page.getByRole('heading', { name: '快捷登录' })).toBeVisible()
  })

  test('/auth shows registration, and the developer page needs no sign-in', async ({ page }) => {
    await page.goto('/auth')
    await expect(page).toHaveURL(/\/auth\/register$/)
    await expect(page.getByRole('heading', { name: '账号注册' })).toBeVisible()
    await expect(page.getByRole('heading', { name: 'Quoril IM' })).toBeVisible()

    await page.goto('/example')
    await expect(page).toHaveURL(/\/example$/)
  })

  test('signed in, sign-in leads to the messages and registration stays reachable', async ({
    page,
  }) => {
    await signIn(page)
    await page.goto('/auth/login')
    await expect(page).toHaveURL(/\/message$/)
    await expect(page.getByPlaceholder('搜索好友 / 群聊')).toBeVisible()
    await expect(page.locator('.menu-rail__item--active')).toHaveText('消息')

    await page.goto('/auth/register')
    await expect(page.getByRole('heading', { name: '账号注册' })).toBeVisible()
  })

  test('an unknown path shows 404 and returns home after 6 s', async ({ page }) => {
    await signIn(page)
    // Paused, so that a slow first render cannot eat into the countdown before it is read.
    await page.clock.install({ time: new Date('2026-03-01T08:00:00Z') })
    await page.clock.pauseAt(new Date('2026-03-01T08:00:01Z'))
    await page.goto('/no/such/page')
    const back = page.getByRole('button', { name: /返回首页/ })
    await expect(page.getByRole('heading', { name: '404' })).toBeVisible()
    await expect(back).toHaveText('返回首页 (6S)')

    await page.clock.runFor(5000)
    await expect(back).toHaveText('返回首页 (1S)')
    await page.clock.runFor(1000)
    await expect(page).toHaveURL(/\/message$/)
  })
})

test.describe('root page', () => {
  test('loads the settings script before the app and marks no desktop attributes', async ({
    page,
  }) => {
    await page.goto('/auth/login')
    await expect(page.getByRole('heading', { name: '快捷登录' })).toBeVisible()
    const root = await page.evaluate(() => ({
      settings: typeof window.__QUORIL_SETTINGS__,
      desktop: document.documentElement.getAttribute('data-desktop-app'),
      theme: document.documentElement.getAttribute('theme-mode'),
    }))
    expect(root).toEqual({ settings: 'object', desktop: null, theme: 'light' })
  })
})
