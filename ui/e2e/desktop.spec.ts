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
          if (command === 'plugin:window|is_maximized') return false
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
