// Steps on the notes page shared by the notes specs.
import { expect, type Page } from '@playwright/test'

export async function openNotes(page: Page, baseUrl: string): Promise<void> {
  await page.goto(`${baseUrl}/note`)
  await expect(page.locator('.note-side')).toBeVisible({ timeout: 15_000 })
}

export const noteItem = (page: Page, title: string) =>
  page
    .getByTestId('note-item')
    .filter({ has: page.locator('.note-list__title', { hasText: title }) })

export const toast = (page: Page, text: string) =>
  page.locator('.n-message').filter({ hasText: text })

/** Writes a new note and saves it; answers the id the service gave it. */
export async function writeNote(page: Page, title: string, markdown: string): Promise<number> {
  await page.getByRole('button', { name: '新建笔记' }).click()
  await page.getByTestId('note-title').fill(title)
  await page.locator('.cm-content').click()
  await page.keyboard.insertText(markdown)
  const saved = page.waitForResponse((response) =>
    response.url().endsWith('/api/v1/article/editor'),
  )
  await page.locator('.note-view__header').getByRole('button', { name: '保存' }).click()
  const reply = (await (await saved).json()) as { article_id: number }
  await expect(page.getByTestId('note-title')).toHaveText(title)
  return reply.article_id
}

export async function confirm(page: Page, button: string) {
  await page.locator('.n-dialog').getByRole('button', { name: button }).click()
}
