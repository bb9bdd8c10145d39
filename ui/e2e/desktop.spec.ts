import { readFileSync } from 'node:fs'
import path from 'node:path'
import { expect, test, type Page } from '@playwright/test'

// The build writes the version of package.json into the interface.
const { version } = JSON.parse(
  readFileSync(path.join(import.meta.dirname, '..', 'package.json'), 'utf8'),
) as { version: string }

// The shell's bridge as the page sees it; the real shell is exercised by its own tests.
async function openSignedIn(page: Page, inShell: boolean, mac = false) {
  await page.route('**/api/v1/**', (route) => route.abort())
  await page.addInitScript(
    ([shell, onMac]) => {
      const entry = { value: 'e2e-token', expire: Date.now() + 3600_000 }
      window.localStorage.setItem('IM_AUTH_TOKEN', JSON.stringify(entry))
      if (!shell) return
      if (onMac) Object.defineProperty(navigator, 'platform', { get: () => 'MacIntel' })
      window.__QUORIL_DESKTOP__ = true
      window.__QUORIL__ = {
        invoke: async (command: string) => {
          if (command === 'plugin:app|version') return '2.3.4'
          const w = window as unknown as { __calls?: string[] }
          w.__calls = [...(w.__calls ?? []), command]
          if (command === 'plugin:window|is_maximized') return false
          if (command === 'plugin:image|from_path') return 1
          if (command === 'plugin:menu|new') return 2
          if (command === 'plugin:tray|new') return { rid: 3, id: 'quoril-im-tray' }
          if (command.startsWith('plugin:path|')) return '/opt/quoril/resources/icons/32x32.png'
          if (command === 'plugin:window|hide') return null
          throw new Error(`not in this stand-in: ${command}`)
        },
        listen: () => () => {},
      }
    },
    [inShell, mac],
  )
  await page.goto('/message')
  await expect(page.locator('.menu-rail')).toBeVisible()
}

const rootAttributes = (page: Page) =>
  page.evaluate(() => ({
    app: document.documentElement.getAttribute('data-desktop-app'),
    frameless: document.documentElement.getAttribute('data-desktop-frameless'),
    frame: document.querySelector('.app-frame')?.className,
  }))

test('in the shell off macOS the page is frameless with its own title bar', async ({ page }) => {
  await openSignedIn(page, true)
  await expect
    .poll(() => rootAttributes(page))
    .toEqual({ app: 'true', frameless: 'true', frame: 'app-frame app-frame--desktop' })

  await expect(page.locator('.desktop-titlebar')).toBeVisible()
  await expect(page.getByRole('button', { name: '最大化' })).toBeVisible()

  await page.getByRole('button', { name: '更多' }).click()
  await page.getByRole('button', { name: '更新' }).click()
  await expect(page.locator('.version-dialog__head')).toContainText('2.3.4')
})

test('in the shell on macOS the page keeps the system title bar', async ({ page }) => {
  await openSignedIn(page, true, true)
  await expect(page.locator('html')).toHaveAttribute('data-desktop-app', 'true')
  expect(await rootAttributes(page)).toEqual({ app: 'true', frameless: null, frame: 'app-frame' })
  await expect(page.locator('.desktop-titlebar')).toHaveCount(0)
})

test('in a browser there are no desktop marks and no update entry', async ({ page }) => {
  await openSignedIn(page, false)
  expect(await rootAttributes(page)).toEqual({ app: null, frameless: null, frame: 'app-frame' })

  await page.getByRole('button', { name: '更多' }).click()
  await expect(page.getByRole('button', { name: '关于' })).toBeVisible()
  await expect(page.getByRole('button', { name: '更新' })).toHaveCount(0)
})

test('the about dialog shows the built-in version', async ({ page }) => {
  await openSignedIn(page, false)
  await page.getByRole('button', { name: '更多' }).click()
  await page.getByRole('button', { name: '关于' }).click()
  const about = page.locator('.about')
  await expect(about).toContainText('QuorilIM')
  await expect(about).toContainText(`版本 ${version}`)
  await expect(about).toContainText('即时通讯客户端')
})

test('the close dialog hides to the tray and remembers the choice only when asked to', async ({
  page,
}) => {
  await openSignedIn(page, true)
  const calls = () =>
    page.evaluate(() => (window as unknown as { __calls?: string[] }).__calls ?? [])
  const stored = () => page.evaluate(() => localStorage.getItem('quoril-im-desktop-close-confirm'))
  const dialog = page.locator('.n-card', { hasText: '最小化还是直接退出程序？' })

  for (const remember of [false, true]) {
    await page.getByRole('button', { name: '关闭' }).click()
    await expect(dialog).toBeVisible()
    // Every opening starts from "quit" without the checkbox.
    await expect(dialog.getByRole('radio', { name: '直接退出程序' })).toBeChecked()
    await expect(dialog.getByRole('checkbox')).not.toBeChecked()
    await dialog.getByText('最小化到系统托盘').click()
    if (remember) await dialog.getByText('下次不出现此提示').click()
    await dialog.getByRole('button', { name: '确定' }).click()
    await expect(dialog).toBeHidden()
    await expect.poll(calls).toContain('plugin:window|hide')
    expect(await stored()).toBe(remember ? '{"remember":true,"action":"tray"}' : null)
    await page.evaluate(() => ((window as unknown as { __calls?: string[] }).__calls = []))
  }

  // Remembered: the next close hides at once, without the dialog.
  await page.getByRole('button', { name: '关闭' }).click()
  await expect.poll(calls).toContain('plugin:window|hide')
  await expect(dialog).toHaveCount(0)
})
