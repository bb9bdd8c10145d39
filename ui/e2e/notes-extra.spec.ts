import { expect, test, type Page } from '@playwright/test'
import { openNotes, writeNote } from './note-pages'
import { useReferenceService } from './reference-service'
import { DEMO, openAs } from './signed-in'

const service = useReferenceService()

async function inTheme(page: Page, mode: 'light' | 'dark', show: () => Promise<void>) {
  await page.evaluate((value) => {
    localStorage.setItem('IM_THEMEMODE', JSON.stringify({ value, expire: null }))
  }, mode)
  await page.reload()
  await expect(page.locator('html')).toHaveAttribute('theme-mode', mode)
  await show()
}

test('the notes toolbar keeps to one row of small icons at 1280 px', async ({ browser }) => {
  const li = await openAs(browser, service.baseUrl, DEMO.liMing, {
    viewport: { width: 1280, height: 800 },
  })
  await openNotes(li, service.baseUrl)
  await writeNote(li, 'Toolbar', 'text')
  for (const mode of ['light', 'dark'] as const) {
    await inTheme(li, mode, async () => {
      await li.locator('.note-list__title', { hasText: 'Toolbar' }).click()
      await li.locator('.note-view__header').getByRole('button', { name: '编辑' }).click()
      await expect(li.locator('.md-editor__bar')).toBeVisible()
    })
    await li.screenshot({ path: test.info().outputPath(`toolbar-${mode}.png`) })
    const tools = await li.locator('.md-editor__tool').evaluateAll((buttons) =>
      buttons.map((b) => {
        const box = b.getBoundingClientRect()
        const icon = b.querySelector('svg')?.getBoundingClientRect()
        return { top: Math.round(box.top), icon: icon ? Math.round(icon.height) : 0 }
      }),
    )
    expect(tools.length).toBeGreaterThan(15)
    expect(new Set(tools.map((t) => t.top)).size, JSON.stringify(tools)).toBe(1)
    for (const { icon } of tools) expect(icon).toBeLessThanOrEqual(16)
  }
})

test('the notes page keeps its open note, shows its facts in preview only and says what failed', async ({
  browser,
}) => {
  const li = await openAs(browser, service.baseUrl, DEMO.liMing)
  await openNotes(li, service.baseUrl)
  await writeNote(li, 'Kept open', 'body')
  const facts = li.locator('.note-view__facts')
  await expect(facts).toContainText('字数 (4)')
  await li.locator('.note-view__header').getByRole('button', { name: '编辑' }).click()
  await expect(li.getByTestId('note-editor')).toBeVisible()
  await expect(facts).toHaveCount(0)
  await li.locator('.note-view__header').getByRole('button', { name: '保存' }).click()
  await expect(facts).toBeVisible()

  // Away to the messages and back by the rail: the same note, still open.
  await li.locator('.menu-rail__item', { hasText: '消息' }).click()
  await expect(li.locator('.note-page')).toHaveCount(0)
  await li.locator('.menu-rail__item', { hasText: '笔记' }).click()
  await expect(li.getByTestId('note-title')).toHaveText('Kept open')

  // An attachment over the limit is refused with a notice, not a warning.
  await facts.getByRole('button', { name: /附件/ }).click()
  await li.getByTestId('annex-input').setInputFiles({
    name: 'big.bin',
    mimeType: 'application/octet-stream',
    buffer: Buffer.alloc(5 * 1024 * 1024 + 1),
  })
  await expect(
    li.locator('.n-message--info-type', { hasText: '笔记附件不能大于5M!' }),
  ).toBeVisible()

  // A bin that cannot be read says so and offers a retry.
  await li.route('**/api/v1/article/recover-list', (route) => route.abort())
  await li.getByRole('button', { name: '回收站' }).click()
  const failed = li.getByTestId('bin-failed')
  await expect(failed).toContainText('笔记列表加载失败')
  await expect(li.getByText('回收站里没有笔记')).toHaveCount(0)
  await li.unroute('**/api/v1/article/recover-list')
  await failed.getByRole('button', { name: '重试' }).click()
  await expect(failed).toHaveCount(0)
  await expect(li.getByText('回收站里没有笔记')).toBeVisible()
})
