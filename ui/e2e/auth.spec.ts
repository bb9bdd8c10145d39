import { expect, test, type Page } from '@playwright/test'
import { DEMO_MOBILE, DEMO_PASSWORD, useReferenceService } from './reference-service'

const service = useReferenceService()

const status = (page: Page) => page.locator('.menu-rail__status')
const toast = (page: Page, text: string) => page.locator('.n-message').filter({ hasText: text })

async function signIn(page: Page, mobile: string, password: string) {
  await page.getByPlaceholder('请输入手机号').fill(mobile)
  await page.getByPlaceholder('请输入密码').fill(password)
  await page.getByPlaceholder('请输入密码').press('Enter')
}

test('register with the filled-in code, sign out, sign in again into the requested page', async ({
  page,
}) => {
  await page.goto(`${service.baseUrl}/auth/register`)
  // The shake lasts 480 ms: record that it happened rather than race to see it.
  await expect(page.locator('.auth-form')).toBeVisible()
  await page.evaluate(() => {
    const form = document.querySelector('.auth-form')!
    new MutationObserver(() => {
      if (form.classList.contains('auth-form--shake')) form.setAttribute('data-shook', '')
    }).observe(form, { attributes: true, attributeFilter: ['class'] })
  })
  await page.getByRole('button', { name: '立即注册' }).click()
  await expect(page.locator('.auth-form[data-shook]')).toHaveCount(1)
  await expect(page.locator('.auth-form--shake')).toHaveCount(0)
  await expect(page.locator('.auth-feedback-slot').filter({ hasText: '请输入昵称' })).toBeVisible()

  await page.getByPlaceholder('请输入手机号').fill('1391234567')
  await page.getByRole('button', { name: '发送验证码' }).click()
  await expect(toast(page, '请正确填写手机号')).toBeVisible()
  await expect(page.locator('.auth-feedback-slot')).toContainText(['手机号格式不正确'])

  await page.getByPlaceholder('请输入手机号').fill('13912345678')
  await page.getByRole('button', { name: '发送验证码' }).click()
  await expect(toast(page, '已开启验证码自动填充')).toBeVisible()
  await expect(page.getByPlaceholder('验证码')).toHaveValue(/^\d{4,6}$/)
  await expect(page.getByRole('button', { name: /发送验证码\(\d+s\)/ })).toBeDisabled()

  await page.getByPlaceholder('设置昵称').fill('小王')
  await page.getByPlaceholder('设置密码').fill('secret-123')
  await page.getByPlaceholder('设置密码').press('Enter')

  await expect(page).toHaveURL(/\/message$/)
  await expect(toast(page, '注册成功，即将进入系统')).toBeVisible()
  await expect(status(page)).toHaveText('在线')
  await expect(status(page)).toHaveCSS('color', 'rgb(101, 196, 104)')
  const token = await page.evaluate(() => JSON.parse(localStorage.getItem('IM_AUTH_TOKEN')!))
  expect(token.expire).toBeGreaterThan(Date.now() + 3600_000)

  await page.getByRole('button', { name: '更多' }).click()
  await page.getByRole('button', { name: '退出登录' }).click()
  await page.getByRole('dialog').getByRole('button', { name: '退出' }).click()
  await expect(page.getByRole('heading', { name: '快捷登录' })).toBeVisible()

  await page.goto(`${service.baseUrl}/auth/login?redirect=/note`)
  await signIn(page, '13912345678', 'secret-123')
  await expect(page).toHaveURL(/\/note$/)
  await expect(toast(page, '登录成功，即将进入系统')).toBeVisible()
  await expect(status(page)).toHaveText('在线')
})

for (const redirect of ['https://example.com', '//example.com']) {
  test(`a redirect to ${redirect} stays in the application`, async ({ page }) => {
    await page.goto(`${service.baseUrl}/auth/login?redirect=${encodeURIComponent(redirect)}`)
    await signIn(page, DEMO_MOBILE, DEMO_PASSWORD)
    await expect(page).toHaveURL(`${service.baseUrl}/message`)
  })
}

const refusals = [
  { mobile: DEMO_MOBILE, password: 'not-the-password', message: '手机号或密码不正确' },
  // Too long to encrypt under a 2048-bit key: sent as false, refused by the service.
  { mobile: '13800000003', password: 'p'.repeat(246), message: '密码无法加密，请刷新页面后重试' },
]
for (const { mobile, password, message } of refusals) {
  test(`a refused sign-in shows "${message}" and keeps the form`, async ({ page }) => {
    await page.goto(`${service.baseUrl}/auth/login`)
    await signIn(page, mobile, password)
    await expect(toast(page, message)).toBeVisible()
    await expect(page).toHaveURL(/\/auth\/login$/)
    await expect(page.getByPlaceholder('请输入手机号')).toHaveValue(mobile)
    await expect(page.getByPlaceholder('请输入密码')).toHaveValue(password)
    expect(await page.evaluate(() => localStorage.getItem('IM_AUTH_TOKEN'))).toBeNull()
  })
}

test('the connection comes back by itself after the service restarts', async ({ page }) => {
  await page.goto(`${service.baseUrl}/auth/login`)
  await signIn(page, DEMO_MOBILE, DEMO_PASSWORD)
  await expect(status(page)).toHaveText('在线')
  await page.evaluate(() => ((window as unknown as { marker: number }).marker = 1))

  // Down until the page has shown it: a restart alone can be over before the page is looked at.
  await service.halt()
  await expect(status(page)).toHaveText('连接中...')
  await expect(status(page)).toHaveCSS('color', 'rgb(185, 181, 181)')
  await service.resume()
  // The waits between attempts grow from 1 s; the service takes about as long to start.
  await expect(status(page)).toHaveText('在线', { timeout: 15_000 })
  expect(await page.evaluate(() => (window as unknown as { marker?: number }).marker)).toBe(1)
})

test('a registration countdown keeps running across a reload', async ({ page }) => {
  await page.clock.install()
  await page.goto(`${service.baseUrl}/auth/register`)
  await page.getByPlaceholder('请输入手机号').fill('13912340000')
  await page.getByRole('button', { name: '发送验证码' }).click()
  await expect(page.getByRole('button', { name: '发送验证码(60s)' })).toBeVisible()
  const end = Number(await page.evaluate(() => localStorage.getItem('SMSLOCK_REGISTER_SMS')))

  // Twenty seconds after the request, and held there so a slow reload changes nothing.
  await page.clock.pauseAt((end - 40) * 1000)
  await page.reload()
  await expect(page.getByRole('button', { name: '发送验证码(40s)' })).toBeDisabled()
  await page.clock.runFor(5000)
  await expect(page.getByRole('button', { name: '发送验证码(35s)' })).toBeDisabled()
})

test('a password reset with the sent code lets the account sign in with the new password', async ({
  page,
}) => {
  await page.goto(`${service.baseUrl}/auth/forget`)
  await page.getByPlaceholder('手机号').fill('13800000002')
  const reply = page.waitForResponse('**/api/v1/common/send-sms')
  await page.getByRole('button', { name: '发送验证码' }).click()
  const { sms_code: code } = (await (await reply).json()) as { sms_code: string }
  await expect(toast(page, '短信发送成功')).toBeVisible()
  await expect(page.getByRole('button', { name: /发送验证码\(1[12]\ds\)/ })).toBeDisabled()
  // The reset view never fills the code in by itself.
  await expect(page.getByPlaceholder('验证码')).toHaveValue('')

  await page.getByPlaceholder('验证码').fill(code)
  await page.getByPlaceholder('设置密码').fill('a-new-secret')
  await page.getByPlaceholder('设置密码').press('Enter')
  await expect(toast(page, '密码修改成功')).toBeVisible()
  await expect(page).toHaveURL(/\/auth\/login$/)

  await signIn(page, '13800000002', 'a-new-secret')
  await expect(page).toHaveURL(/\/message$/)
})
