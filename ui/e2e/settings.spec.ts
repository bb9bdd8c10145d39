// Account settings against the real reference service: profile, password, appearance and
// notification switches, and how every settings view looks in both themes.
import { expect, test, type Browser, type Page } from '@playwright/test'
import path from 'node:path'
import { signInToken, useReferenceService } from './reference-service'
import { DEMO, openAs } from './signed-in'

const service = useReferenceService()
// Each test walks through several views and reloads; on a busy two-core machine that takes time.
test.describe.configure({ timeout: 120_000 })

const SCREENS = path.join(import.meta.dirname, '..', 'test-results', 'settings-screens')
// A 2 × 2 PNG, enough for the media upload to sniff a picture.
const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAFklEQVR4nGP8z8DAwMDAxMDAwMDAAAANHQEDasKb6QAAAABJRU5ErkJggg==',
  'base64',
)

/** A real PNG drawn by the page itself: a blue field with an orange quarter, `width` × `height`. */
async function drawnPng(page: Page, width: number, height: number): Promise<Buffer> {
  const data = await page.evaluate(
    ([w, h]) => {
      const canvas = document.createElement('canvas')
      canvas.width = w
      canvas.height = h
      const pen = canvas.getContext('2d')!
      pen.fillStyle = '#1890ff'
      pen.fillRect(0, 0, w, h)
      pen.fillStyle = '#ff5722'
      pen.fillRect(0, 0, w / 2, h / 2)
      return canvas.toDataURL('image/png').split(',')[1]
    },
    [width, height],
  )
  return Buffer.from(data, 'base64')
}

async function api(token: string, endpoint: string, body: object) {
  const reply = await fetch(`${service.baseUrl}/api/v1/${endpoint}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${token}` },
    body: JSON.stringify(body),
  })
  expect(reply.status, `${endpoint}: ${await reply.clone().text()}`).toBe(200)
  return (await reply.json()) as Record<string, unknown>
}

async function uidOf(mobile: string): Promise<number> {
  const reply = await api(await signInToken(service.baseUrl, mobile), 'user/setting', {})
  return (reply.user_info as { uid: number }).uid
}

/** A picture of the page with every transition finished, for looking at. */
const shoot = (page: Page, name: string) =>
  page.screenshot({ path: path.join(SCREENS, `${name}.png`), animations: 'disabled' })

const toast = (page: Page, text: string) => page.locator('.n-message').filter({ hasText: text })

async function openSettingsDialog(page: Page) {
  await page.getByRole('button', { name: '更多' }).click()
  await page.getByRole('button', { name: '设置' }).click()
  const dialog = page.locator('.settings-dialog')
  await expect(dialog).toBeVisible()
  return dialog
}

/**
 * Signs in by storing a token once, not on every load as openAs does: a page that reloads keeps
 * whatever token the application itself keeps (a fresh one after a password change).
 */
async function openSignedIn(browser: Browser, mobile: string): Promise<Page> {
  const token = await signInToken(service.baseUrl, mobile)
  const page = await (
    await browser.newContext({ viewport: { width: 1200, height: 800 } })
  ).newPage()
  await page.goto(`${service.baseUrl}/settings.js`)
  await page.evaluate((value) => {
    const entry = { value, expire: Date.now() + 3600_000 }
    localStorage.setItem('IM_AUTH_TOKEN', JSON.stringify(entry))
  }, token)
  await page.goto(`${service.baseUrl}/message`)
  await expect(page.locator('.talk-item').first()).toBeVisible()
  return page
}

async function openPage(browser: Browser, mobile: string, route: string): Promise<Page> {
  const page = await openAs(browser, service.baseUrl, mobile)
  await page.goto(`${service.baseUrl}${route}`)
  return page
}

test('an edited profile shows in the rail card after a reload', async ({ browser }) => {
  const page = await openPage(browser, DEMO.zhangWei, '/settings/detail')
  const nickname = page.getByPlaceholder('我的昵称')
  await expect(nickname).toHaveValue('张伟')
  await expect(page.getByText('138****0003')).toBeVisible()

  await nickname.fill('  伟哥  ')
  await page.getByPlaceholder('编辑个签，展示我的独特态度').fill('今天也要加油')
  await page.locator('.n-radio').filter({ hasText: '女' }).click()
  await page.getByRole('button', { name: '保存修改' }).click()
  await expect(toast(page, '信息保存成功')).toBeVisible()

  await page.reload()
  await expect(page.getByPlaceholder('我的昵称')).toHaveValue('伟哥')
  await page.locator('.menu-rail__avatar').click()
  await expect(page.locator('.account-card')).toContainText('伟哥')
  await expect(page.locator('.account-card')).toContainText('今天也要加油')

  await page.getByPlaceholder('我的昵称').fill('   ')
  await page.getByRole('button', { name: '保存修改' }).click()
  await expect(toast(page, '昵称不能为空')).toBeVisible()
  await page.context().close()
})

test('a cropped avatar is stored and shown in the rail and the profile after a reload', async ({
  browser,
}) => {
  const page = await openPage(browser, DEMO.zhangWei, '/settings/detail')
  await expect(page.getByPlaceholder('我的昵称')).not.toHaveValue('')
  await page.getByRole('button', { name: '点击修改头像' }).click()
  const cropper = page.locator('.avatar-cropper')
  await expect(cropper).toBeVisible()
  await cropper.locator('input[type="file"]').setInputFiles({
    name: 'portrait.png',
    mimeType: 'image/png',
    buffer: await drawnPng(page, 600, 400),
  })
  const preview = cropper.getByAltText('预览')
  await expect(preview).toHaveAttribute('src', /^data:image\/png/)

  // Dragging the picture and zooming it both change what the crop box holds.
  const area = (await cropper.locator('.avatar-cropper__area').boundingBox())!
  let shown = (await preview.getAttribute('src'))!
  await page.mouse.move(area.x + 40, area.y + 40)
  await page.mouse.down()
  await page.mouse.move(area.x + 140, area.y + 90, { steps: 8 })
  await page.mouse.up()
  await expect(preview).not.toHaveAttribute('src', shown)
  shown = (await preview.getAttribute('src'))!
  await page.mouse.move(area.x + area.width / 2, area.y + area.height / 2)
  await page.mouse.wheel(0, -400)
  await expect(preview).not.toHaveAttribute('src', shown)

  await cropper.getByRole('button', { name: '保存头像' }).click()
  await expect(toast(page, '信息保存成功')).toBeVisible()
  await expect(cropper).toBeHidden()

  await page.reload()
  const stored = new RegExp(`^${service.baseUrl}/files/media/[0-9a-f]+\\.png$`)
  const profileAvatar = page.locator('.profile-view__avatar img')
  await expect(profileAvatar).toHaveAttribute('src', stored)
  const railAvatar = page.locator('.menu-rail__avatar img')
  await expect(railAvatar).toHaveAttribute('src', (await profileAvatar.getAttribute('src'))!)
  // What was stored is the 250 × 250 crop, not the 600 × 400 picture it was cut from.
  for (const avatar of [profileAvatar, railAvatar]) {
    await expect
      .poll(() => avatar.evaluate((img: HTMLImageElement) => [img.naturalWidth, img.naturalHeight]))
      .toEqual([250, 250])
  }
  await page.context().close()
})

test('the settings dialog keeps unsaved edits and its 修改 buttons switch sections', async ({
  browser,
}) => {
  const page = await openAs(browser, service.baseUrl, DEMO.chenJing)
  let dialog = await openSettingsDialog(page)
  const nickname = dialog.getByPlaceholder('我的昵称')
  await expect(nickname).not.toHaveValue('')
  await nickname.fill('还没保存')
  await dialog.getByRole('button', { name: 'close' }).click()
  await expect(dialog).toBeHidden()

  dialog = await openSettingsDialog(page)
  await expect(dialog.getByPlaceholder('我的昵称')).toHaveValue('还没保存')
  await dialog
    .locator('.profile-view')
    .getByRole('button', { name: '修改', exact: true })
    .first()
    .click()
  await expect(dialog.getByRole('heading', { name: '安全设置' })).toBeVisible()
  await expect(dialog.locator('.setting-modal__entry--active')).toHaveText('安全设置')
  await page.context().close()
})

test('a new password keeps this session and sends an older one to sign-in', async ({ browser }) => {
  const before = await openSignedIn(browser, DEMO.liuYang)
  const changer = await openSignedIn(browser, DEMO.liuYang)
  const dialog = await openSettingsDialog(changer)
  await dialog.getByRole('button', { name: '安全设置' }).click()
  await dialog
    .locator('.settings-rows__row')
    .filter({ hasText: '账户密码' })
    .getByRole('button')
    .click()

  const editor = changer.locator('.security-editor').filter({ hasText: '修改密码？' })
  await editor.getByPlaceholder('请填写登录密码').fill('quoril-e2e-demo')
  await editor.getByPlaceholder('请填写新密码').fill('Another-Pass-9')
  await editor.getByPlaceholder('请再次填写新密码').fill('another-pass-9')
  await editor.getByRole('button', { name: '保存修改' }).click()
  await expect(editor).toContainText('两次密码填写不一致！')
  await editor.getByPlaceholder('请再次填写新密码').fill('Another-Pass-9')
  await editor.getByRole('button', { name: '保存修改' }).click()
  await expect(toast(changer, '密码修改成功')).toBeVisible()
  await expect(editor).toBeHidden()

  // The older session is revoked: its socket is closed and its next call is refused.
  await before.reload()
  const prompt = before.getByRole('dialog').filter({ hasText: '登录已过期，请重新登录' })
  await prompt.getByRole('button', { name: '立即登录' }).click()
  await expect(before).toHaveURL(/\/auth\/login/)
  await before.getByPlaceholder('请输入手机号').fill(DEMO.liuYang)
  await before.getByPlaceholder('请输入密码').fill('Another-Pass-9')
  await before.getByRole('button', { name: '立即登录' }).click()
  await expect(before.locator('.talk-item').first()).toBeVisible()

  // The session that made the change goes on with its fresh token.
  await changer.reload()
  await expect(changer.locator('.talk-item').first()).toBeVisible()
  await expect(changer.locator('.menu-rail__status--online')).toBeVisible()
  await before.context().close()
  await changer.context().close()
})

test('the theme and a chat background are applied and kept', async ({ browser }) => {
  const page = await openPage(browser, DEMO.wangFang, '/settings/personalize')
  await page.locator('.n-radio').filter({ hasText: '深色' }).click()
  await expect(page.locator('html')).toHaveAttribute('theme-mode', 'dark')
  await expect(page.getByText('当前主题颜色：深色')).toBeVisible()

  const row = page.locator('.settings-rows__row').filter({ hasText: '聊天背景' })
  await expect(row).toContainText('当前未设置聊天背景图')
  await row.getByRole('button', { name: '修改', exact: true }).click()
  const dialog = page.locator('.background-dialog')
  await expect(dialog.getByRole('button', { name: '保存' })).toBeDisabled()
  await expect(dialog.getByRole('button', { name: '清除' })).toBeDisabled()
  await dialog.locator('input[type="file"]').setInputFiles({
    name: 'wall.png',
    mimeType: 'image/png',
    buffer: PNG,
  })
  await expect(dialog.getByRole('button', { name: '保存' })).toBeEnabled()
  await expect(dialog.getByRole('button', { name: '清除' })).toBeDisabled()
  await dialog.getByRole('button', { name: '保存' }).click()
  await expect(toast(page, '聊天背景已保存')).toBeVisible()
  await expect(row).toContainText('已设置聊天背景图')

  await page.reload()
  await expect(page.locator('html')).toHaveAttribute('theme-mode', 'dark')
  await expect(row.locator('img')).toHaveAttribute('src', /\/files\/media\/[0-9a-f]+\.png$/)
  const picture = (await row.locator('img').getAttribute('src'))!

  // The picture is drawn behind the messages of an open conversation, which let it show through.
  await page.goto(`${service.baseUrl}/message`)
  await page.locator('.talk-item').first().click()
  const area = page.locator('.message-list')
  await expect(area.locator('.message-row').first()).toBeVisible()
  const wallpaper = area.locator('.chat-plus__wallpaper')
  await expect(wallpaper).toHaveCSS('background-image', `url("${picture}")`)
  await expect(area.locator('.chat-plus__scroller')).toHaveCSS(
    'background-color',
    'rgba(0, 0, 0, 0)',
  )
  const [areaBox, wallpaperBox] = [await area.boundingBox(), await wallpaper.boundingBox()]
  expect(wallpaperBox).toEqual(areaBox)
  await shoot(page, 'dark-chat-background')
  await page.context().close()
})

test('with notifications off a message arrives without a notification', async ({ browser }) => {
  const context = await browser.newContext({ viewport: { width: 1200, height: 800 } })
  await context.addInitScript(() => {
    const shown: string[] = []
    class RecordingNotification {
      static permission = 'granted'
      static requestPermission = async () => 'granted'
      onclick: (() => void) | null = null
      constructor(title: string) {
        shown.push(title)
      }
      close() {}
    }
    Object.assign(window, { Notification: RecordingNotification, shownNotices: shown })
  })
  await context.addInitScript(
    (token) => {
      const entry = { value: token, expire: Date.now() + 3600_000 }
      window.localStorage.setItem('IM_AUTH_TOKEN', JSON.stringify(entry))
    },
    await signInToken(service.baseUrl, DEMO.chenJing),
  )
  const page = await context.newPage()
  await page.goto(`${service.baseUrl}/settings/notification`)
  const notices = () =>
    page.evaluate(() => (window as unknown as { shownNotices: string[] }).shownNotices.length)

  const sender = await signInToken(service.baseUrl, DEMO.liMing)
  const chenJing = await uidOf(DEMO.chenJing)
  const send = (text: string) =>
    api(sender, 'message/send', {
      type: 'text',
      talk_mode: 1,
      to_from_id: chenJing,
      msg_id: crypto.randomUUID().replaceAll('-', ''),
      quote_id: '',
      body: { content: text, text, mentions: [] },
    })

  const online = page.locator('.menu-rail__status--online')
  await expect(online).toBeVisible()
  await send('通知打开时的消息')
  await expect.poll(notices).toBe(1)

  await page.getByRole('switch', { name: '消息通知' }).click()
  await expect(page.getByText('消息通知：已关闭')).toBeVisible()
  await page.goto(`${service.baseUrl}/message`)
  await expect(online).toBeVisible()
  await send('通知关闭时的消息')
  await expect(page.locator('.talk-item').filter({ hasText: '通知关闭时的消息' })).toBeVisible()
  expect(await notices()).toBe(0)
  await context.close()
})

test('every settings view in the light and the dark theme', async ({ browser }) => {
  const page = await openAs(browser, service.baseUrl, DEMO.liMing)
  for (const theme of ['light', 'dark']) {
    await page.evaluate((mode) => {
      localStorage.setItem('IM_THEMEMODE', JSON.stringify({ value: mode, expire: null }))
    }, theme)
    for (const section of ['detail', 'security', 'personalize', 'notification']) {
      await page.goto(`${service.baseUrl}/settings/${section}`)
      await expect(page.locator('html')).toHaveAttribute('theme-mode', theme)
      await expect(page.locator('.settings-layout__entry--active')).toBeVisible()
      await shoot(page, `${theme}-${section}`)
    }
    await page.goto(`${service.baseUrl}/settings/detail`)
    await page.getByRole('button', { name: '点击修改头像' }).click()
    await expect(page.locator('.avatar-cropper')).toBeVisible()
    await shoot(page, `${theme}-avatar-cropper`)
    await page.keyboard.press('Escape')
    await expect(page.locator('.avatar-cropper')).toBeHidden()
    const dialog = await openSettingsDialog(page)
    await shoot(page, `${theme}-dialog-detail`)
    await dialog.getByRole('button', { name: '安全设置' }).click()
    await dialog
      .locator('.settings-rows__row')
      .filter({ hasText: '绑定手机' })
      .getByRole('button')
      .click()
    await expect(page.locator('.security-editor')).toBeVisible()
    await shoot(page, `${theme}-editor-mobile`)
    await page.keyboard.press('Escape')
    await dialog.getByRole('button', { name: '个性设置' }).click()
    await dialog
      .locator('.settings-rows__row')
      .filter({ hasText: '我的名片' })
      .getByRole('button', { name: '修改', exact: true })
      .click()
    await expect(page.locator('.background-dialog')).toBeVisible()
    await shoot(page, `${theme}-background-dialog`)
    await page.locator('.background-dialog').getByRole('button', { name: '取消' }).click()
  }
  await page.context().close()
})
