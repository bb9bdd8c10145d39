import { readFileSync } from 'node:fs'
import { expect, test, type Page } from '@playwright/test'
import { confirm, noteItem, openNotes, toast, writeNote } from './note-pages'
import { signInToken, useReferenceService } from './reference-service'
import { DEMO, messageRow, openAs, row } from './signed-in'

const service = useReferenceService()

const MARKDOWN = [
  '# Release plan',
  '',
  '```js',
  'const answer = 42',
  '```',
  '',
  '| Step | Owner |',
  '|:-----|------:|',
  '| build | Li |',
  '',
].join('\n')

/** Shots in the light and the dark theme; `show` brings the view back after the reload. */
async function screenshot(page: Page, name: string, show: () => Promise<void> = async () => {}) {
  for (const mode of ['light', 'dark']) {
    await page.evaluate((value) => {
      localStorage.setItem('IM_THEMEMODE', JSON.stringify({ value, expire: null }))
    }, mode)
    await page.reload()
    await expect(page.locator('html')).toHaveAttribute('theme-mode', mode)
    await show()
    await page.screenshot({ path: test.info().outputPath(`${name}-${mode}.png`) })
  }
  await page.evaluate(() => localStorage.removeItem('IM_THEMEMODE'))
}

test('a note with code and a table is saved, survives a reload and renders', async ({
  browser,
}) => {
  const li = await openAs(browser, service.baseUrl, DEMO.liMing)
  await openNotes(li, service.baseUrl)
  await writeNote(li, 'Release plan', MARKDOWN)
  await expect(toast(li, '已保存')).toBeVisible()

  await li.reload()
  await noteItem(li, 'Release plan').click()
  const preview = li.getByTestId('note-preview')
  await expect(preview.locator('h1')).toHaveText('Release plan')
  await expect(preview.locator('pre.hljs .hljs-keyword')).toHaveText('const')
  await expect(preview.locator('table th')).toHaveText(['Step', 'Owner'])
  await expect(preview.locator('td.md-align-right')).toHaveText('Li')
})

test('an attachment goes up and comes back byte for byte', async ({ browser }) => {
  const li = await openAs(browser, service.baseUrl, DEMO.liMing)
  await openNotes(li, service.baseUrl)
  await writeNote(li, 'With file', 'see the attachment')
  const bytes = Buffer.from(Array.from({ length: 70_000 }, (_, i) => (i * 31 + 7) % 256))

  await li.getByRole('button', { name: /附件 \(0\)/ }).click()
  await li.getByTestId('annex-input').setInputFiles({
    name: 'data.bin',
    mimeType: 'application/octet-stream',
    buffer: bytes,
  })
  const annex = li.getByTestId('annex-row').filter({ hasText: 'data.bin' })
  await expect(annex).toContainText('70.00KB')
  await expect(li.getByRole('button', { name: /附件 \(1\)/ })).toBeVisible()

  const download = li.waitForEvent('download')
  await annex.getByRole('button', { name: '下载' }).click()
  const file = await (await download).path()
  expect(Buffer.compare(readFileSync(file), bytes)).toBe(0)
})

test('a note is moved, starred, deleted with its attachment and restored from the bin', async ({
  browser,
}) => {
  test.setTimeout(90_000)
  const li = await openAs(browser, service.baseUrl, DEMO.liMing)
  await openNotes(li, service.baseUrl)
  await writeNote(li, 'Movable', 'text')
  await li.getByRole('button', { name: /附件 \(0\)/ }).click()
  await li.getByTestId('annex-input').setInputFiles({
    name: 'keep.txt',
    mimeType: 'text/plain',
    buffer: Buffer.from('kept'),
  })
  await expect(li.getByTestId('annex-row')).toHaveCount(1)

  // a new category, then the note moved into it from the list's menu
  await li.getByRole('button', { name: '新建分类' }).click()
  await li.getByPlaceholder('新建分类').fill('Projects')
  await li.getByPlaceholder('新建分类').press('Enter')
  const category = li.getByTestId('note-category').filter({ hasText: 'Projects' })
  await expect(category).toBeVisible()
  await noteItem(li, 'Movable').click({ button: 'right' })
  await li.locator('.n-dropdown-option').filter({ hasText: '修改分类' }).hover()
  await li
    .locator('.n-dropdown-option')
    .filter({ hasText: /^Projects$/ })
    .click()
  await expect(noteItem(li, 'Movable')).toContainText('Projects')
  await expect(category).toContainText('1')
  await category.click()
  await expect(li.getByTestId('note-item')).toHaveCount(1)

  // starred from the note view: the star shows in the list and under 我的收藏
  await noteItem(li, 'Movable').click()
  await li.getByRole('button', { name: '收藏', exact: true }).click()
  await expect(toast(li, '已收藏')).toBeVisible()
  await expect(noteItem(li, 'Movable').locator('.note-list__star')).toBeVisible()
  await li.getByRole('button', { name: '我的收藏' }).click()
  await expect(noteItem(li, 'Movable')).toBeVisible()
  const unstarred = li.getByTestId('note-item').filter({ hasNot: li.locator('.note-list__star') })
  await expect(unstarred).toHaveCount(0)

  // the attachment to the bin, then the note
  await li.getByRole('button', { name: /附件 \(1\)/ }).click()
  await li.getByTestId('annex-row').getByRole('button', { name: '删除' }).click()
  await confirm(li, '删除')
  await expect(li.getByTestId('annex-row')).toHaveCount(0)
  await li.keyboard.press('Escape')
  await noteItem(li, 'Movable').click({ button: 'right' })
  await li.locator('.n-dropdown-option').filter({ hasText: '删除笔记' }).click()
  await confirm(li, '确定')
  await expect(noteItem(li, 'Movable')).toHaveCount(0)
  await expect(li.locator('.note-page__main')).toContainText('选择或新建一篇笔记')

  // both come back from the bin
  await li.getByRole('button', { name: '回收站' }).click()
  const dialog = li.locator('.n-card').filter({ hasText: '回收站管理' })
  const binned = dialog.getByTestId('bin-note').filter({ hasText: 'Movable' })
  await expect(binned).toContainText('剩余30天')
  await binned.getByRole('button', { name: '恢复' }).click()
  await expect(binned).toHaveCount(0)
  await dialog.locator('.n-tabs-tab').filter({ hasText: '附件列表' }).click()
  const binnedAnnex = dialog.getByTestId('bin-annex').filter({ hasText: 'keep.txt' })
  await binnedAnnex.getByRole('button', { name: '恢复' }).click()
  await expect(binnedAnnex).toHaveCount(0)
  await li.keyboard.press('Escape')
  await noteItem(li, 'Movable').click()
  await expect(li.getByRole('button', { name: /附件 \(1\)/ })).toBeVisible()

  const openMovable = async () => {
    await noteItem(li, 'Movable').click()
    await expect(li.getByTestId('note-preview')).toBeVisible()
    await expect(li.locator('.note-view .n-spin-body')).toHaveCount(0)
  }
  await screenshot(li, 'notes-page', openMovable)
  await li.locator('.note-view__header').getByRole('button', { name: '编辑' }).click()
  await li.locator('.cm-content').click()
  await li.keyboard.press('Control+End')
  await li.keyboard.insertText(`\n${MARKDOWN}`)
  await li.keyboard.press('Control+s')
  await expect(toast(li, '已保存')).toBeVisible()
  await screenshot(li, 'note-editor', async () => {
    await openMovable()
    await li.locator('.note-view__header').getByRole('button', { name: '编辑' }).click()
    await expect(li.getByTestId('note-editor')).toBeVisible()
  })
})

/** Whether this build of the service lists contacts, which the friend picker needs. */
async function listsContacts(): Promise<boolean> {
  const token = await signInToken(service.baseUrl, DEMO.liMing)
  const reply = await fetch(`${service.baseUrl}/api/v1/contact/list`, {
    method: 'POST',
    headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
    body: '{}',
  })
  return reply.status !== 404
}

test('a note shared with a friend opens read-only from its link and carries comments', async ({
  browser,
}) => {
  test.skip(!(await listsContacts()), 'this service build has no contact list yet')
  test.setTimeout(120_000)
  const li = await openAs(browser, service.baseUrl, DEMO.liMing)
  await openNotes(li, service.baseUrl)
  await writeNote(li, 'Shared plan', '## For Wang\n\n- [x] draft\n- [ ] review')
  await li.locator('.note-view__float').hover()
  await li.getByRole('button', { name: '分享给好友' }).click()
  await li.getByTestId('share-friends').click()
  await li.keyboard.type('王芳')
  await li.locator('.n-base-select-option').filter({ hasText: '王芳' }).click()
  // the picker's list stays open over the dialog until it is dismissed
  await li.keyboard.press('Escape')
  await expect(li.locator('.n-base-select-menu')).toBeHidden()
  await li.locator('.n-card').getByRole('button', { name: '发送' }).click()
  await expect(toast(li, '已发往 1 位好友的聊天（每人链接仅本人可用）')).toBeVisible()

  // the friend gets a chat message with a link bound to his account
  const wang = await openAs(browser, service.baseUrl, DEMO.wangFang)
  await row(wang, '李明').click()
  const message = messageRow(wang, '给你分享了一篇笔记')
  await expect(message).toContainText('《Shared plan》')
  // the message shows the title as a link to the note
  const link = await message
    .last()
    .getByRole('link', { name: '《Shared plan》' })
    .getAttribute('href')
  expect(link).toMatch(/^http:\/\/[^/]+\/note\?article_id=\d+&share_token=\w+$/)

  // a link to the application clicked inside it opens in place, not in another window
  await openNotes(wang, service.baseUrl)
  await writeNote(wang, 'Inbox', `[打开分享](${link})`)
  const popups: unknown[] = []
  wang.context().on('page', (page) => popups.push(page))
  await wang.getByTestId('note-preview').getByRole('link', { name: '打开分享' }).click()
  await expect(wang).toHaveURL(/\/note\?article_id=\d+&share_token=/)
  await expect(wang.locator('.note-view__facts')).toContainText(
    '正在查看好友「李明」分享的笔记（只读）',
  )
  await expect(wang.getByTestId('note-preview').locator('h2')).toHaveText('For Wang')
  await expect(wang.locator('.note-view__header').getByRole('button')).toHaveCount(0)
  expect(popups).toHaveLength(0)

  // another user holding the same link is refused
  const zhang = await openAs(browser, service.baseUrl, DEMO.zhangWei)
  await zhang.goto(link!)
  await expect(toast(zhang, '笔记不存在、分享令牌无效或已过期')).toBeVisible()
  await expect(zhang.getByTestId('note-preview')).toHaveCount(0)

  // the friend comments; the owner reads it and may delete it
  await wang.locator('.note-view__float').hover()
  await wang.getByRole('button', { name: '评论' }).click()
  await expect(wang.getByTestId('comment-list')).toContainText('还没有评论，来抢沙发吧')
  await wang.getByTestId('comment-input').locator('textarea').fill('Looks good <b>to me</b>')
  await wang.locator('.n-card').getByRole('button', { name: '发布' }).click()
  await expect(wang.getByTestId('comment')).toContainText('Looks good <b>to me</b>')

  await noteItem(li, 'Shared plan').click()
  await li.locator('.note-view__float').hover()
  await li.getByRole('button', { name: '评论' }).click()
  const comment = li.getByTestId('comment').filter({ hasText: 'Looks good' })
  await expect(comment).toContainText('王芳')
  await comment.getByRole('button', { name: '回复' }).click()
  await li.getByTestId('comment-input').locator('textarea').fill('Thanks')
  await li.locator('.n-card').getByRole('button', { name: '发布' }).click()
  const reply = li.getByTestId('comment').filter({ hasText: 'Thanks' })
  await expect(reply).toContainText('回复 @王芳')
  await expect(reply).toHaveCSS('margin-left', '16px')
  await li.keyboard.press('Escape')

  await screenshot(wang, 'shared-note', async () => {
    await expect(wang.getByTestId('note-preview').locator('h2')).toHaveText('For Wang')
  })
})
