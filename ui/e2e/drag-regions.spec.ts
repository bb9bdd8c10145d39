// The frameless window moves when the user presses on a view's title row or empty state, and
// never when the press is on a control there: the shell's own page script decides it, run here
// over a stand-in message handler that records the commands.
import { readFileSync } from 'node:fs'
import path from 'node:path'
import { expect, test, type Locator, type Page } from '@playwright/test'
import { openNotes } from './note-pages'
import { useReferenceService } from './reference-service'
import { DEMO, openAs } from './signed-in'

const service = useReferenceService()

const bridgeScript = (origin: string) =>
  readFileSync(path.join(import.meta.dirname, '../../shell/src/scripts/bridge.js'), 'utf8')
    .replace('@ORIGIN@', JSON.stringify(origin))
    .replace('@TOKEN@', JSON.stringify('e2e'))

const HANDLER = `
  window.__posted = [];
  window.webkit = { messageHandlers: { quoril: { postMessage: async (m) => {
    window.__posted.push(m.cmd);
    if (m.cmd === 'plugin:window|is_maximized') return 'false';
    return null;
  } } } };
`

/** Presses the left button on the element and answers whether the window started moving. */
async function pressMoves(page: Page, target: Locator): Promise<boolean> {
  await page.evaluate(() => ((window as unknown as { __posted: string[] }).__posted.length = 0))
  const box = (await target.boundingBox())!
  await page.mouse.move(box.x + Math.min(6, box.width / 2), box.y + box.height / 2)
  await page.mouse.down()
  await page.mouse.up()
  const posted = await page.evaluate(() => (window as unknown as { __posted: string[] }).__posted)
  return posted.includes('plugin:window|start_dragging')
}

test('title rows and empty states move the window, their controls do not', async ({ browser }) => {
  const origin = new URL(service.baseUrl).origin
  const li = await openAs(browser, service.baseUrl, DEMO.liMing, {
    prepare: (context) => context.addInitScript({ content: HANDLER + bridgeScript(origin) }),
  })
  await expect(li.locator('.desktop-titlebar')).toBeVisible()

  await li.locator('.talk-item').first().click()
  await expect(li.locator('.chat-header__name')).toBeVisible()
  expect(await pressMoves(li, li.locator('.chat-header__name'))).toBe(true)
  expect(await pressMoves(li, li.locator('.chat-header__call').first())).toBe(false)
  expect(await pressMoves(li, li.locator('.talk-list__header input'))).toBe(false)

  await openNotes(li, service.baseUrl)
  expect(await pressMoves(li, li.locator('.empty-pane'))).toBe(true)
  expect(await pressMoves(li, li.locator('.note-list__header > span').first())).toBe(true)
  expect(await pressMoves(li, li.getByRole('button', { name: '排序' }))).toBe(false)
  await li.locator('.note-list__item').first().click()
  await expect(li.getByTestId('note-title')).toBeVisible()
  expect(await pressMoves(li, li.getByTestId('note-title'))).toBe(true)
  expect(
    await pressMoves(li, li.locator('.note-view__header').getByRole('button', { name: '编辑' })),
  ).toBe(false)

  await li.goto(`${service.baseUrl}/contact/friend`)
  await expect(li.locator('.friend-view__header')).toBeVisible()
  expect(await pressMoves(li, li.locator('.contact-layout__title'))).toBe(true)
  expect(await pressMoves(li, li.locator('.friend-view__header .n-tabs-tab').first())).toBe(false)
  expect(await pressMoves(li, li.locator('.friend-view__header input'))).toBe(false)

  await li.goto(`${service.baseUrl}/settings/detail`)
  expect(await pressMoves(li, li.locator('.settings-layout__header'))).toBe(true)
})
