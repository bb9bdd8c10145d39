import { expect, test, type Page } from '@playwright/test'
import { signInToken, useReferenceService } from './reference-service'

const service = useReferenceService()

async function storeToken(page: Page, token: string) {
  // Only on the first load of the tab: later loads must see what the page itself stored.
  await page.addInitScript((value) => {
    if (window.sessionStorage.getItem('e2e-token-seeded')) return
    window.sessionStorage.setItem('e2e-token-seeded', '1')
    const entry = { value, expire: Date.now() + 3600_000 }
    window.localStorage.setItem('IM_AUTH_TOKEN', JSON.stringify(entry))
  }, token)
}

test('with a valid token the account settings fill the user store', async ({ page }) => {
  await storeToken(page, await signInToken(service.baseUrl))
  await page.goto(`${service.baseUrl}/message`)

  await page.locator('.menu-rail__avatar').click()
  await expect(page.locator('.account-card')).toContainText('李明')
  const saved = await page.evaluate(() => ({
    user: JSON.parse(localStorage.getItem('user') ?? '{}'),
    info: JSON.parse(localStorage.getItem('IM_USER_INFO') ?? '{}'),
  }))
  expect(saved.user).toMatchObject({ nickname: '李明', mobile: '13800000001' })
  expect(saved.user.uid).toBeGreaterThan(0)
  expect(saved.info.value.user_info.nickname).toBe('李明')
})

test('a rejected token opens the expired sign-in prompt once and leads to sign-in', async ({
  page,
}) => {
  await storeToken(page, 'not-a-valid-token')
  // The socket, refused too, would reload the page once it finds the token gone; this test is
  // about the API's prompt, so the socket is held open without reaching the service.
  await page.routeWebSocket(/\/wss\/default\.io/, () => {})
  await page.goto(`${service.baseUrl}/message`)

  const prompt = page.getByRole('dialog').filter({ hasText: '登录已过期，请重新登录' })
  await expect(prompt).toHaveCount(1)
  await expect(prompt).toContainText('登录提示')
  expect(await page.evaluate(() => localStorage.getItem('IM_AUTH_TOKEN'))).toBeNull()

  await prompt.getByRole('button', { name: '立即登录' }).click()
  await expect(page).toHaveURL(/\/auth\/login/)
  await expect(page.getByRole('heading', { name: '快捷登录' })).toBeVisible()
})

test('signing out clears the account and ends on the sign-in page', async ({ page }) => {
  await storeToken(page, await signInToken(service.baseUrl))
  await page.goto(`${service.baseUrl}/message`)
  await expect
    .poll(() => page.evaluate(() => JSON.parse(localStorage.getItem('user') ?? '{}').nickname))
    .toBe('李明')

  await page.getByRole('button', { name: '更多' }).click()
  await page.getByRole('button', { name: '退出登录' }).click()
  const confirm = page.getByRole('dialog').filter({ hasText: '确定退出当前账号吗？' })
  await confirm.getByRole('button', { name: '退出' }).click()

  await expect(page).toHaveURL(/\/auth\/login\?redirect=/)
  const left = await page.evaluate(() => ({
    token: localStorage.getItem('IM_AUTH_TOKEN'),
    info: localStorage.getItem('IM_USER_INFO'),
    user: JSON.parse(localStorage.getItem('user') ?? '{}'),
  }))
  expect(left.token).toBeNull()
  expect(left.info).toBeNull()
  expect(left.user).toMatchObject({ uid: 0, nickname: '', online: false })
})
