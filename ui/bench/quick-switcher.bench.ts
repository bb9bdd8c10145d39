// The quick switcher over 10,000 entries (1,000 conversations, 2,000 friends, 500 groups and
// 6,500 colleagues, Chinese names): opened, left to index its names, then typed into, pinyin
// initials, full pinyin and Chinese, a key at a time with Backspace between the words. Figures:
// the longest main-thread task while typing (goal: 16 ms at most, one frame), in wall time and
// in the thread's CPU time, and while indexing (in slices, so also short). A tenth of the entries
// is measured beside it as the baseline.
import { expect, test, type Page } from '@playwright/test'
import { history, manySessions, serveTalk } from '../e2e/talk-routes'
import { answerWith, atScales, longestTask, printComparison, printLoadAndGoals } from './list-bench'
import { traceMainThread } from './main-thread-trace'

const SURNAMES = ['李', '王', '张', '刘', '陈', '杨', '黄', '赵', '吴', '周', '徐', '孙']
const GIVEN = ['子涵', '浩然', '欣怡', '宇轩', '梓萱', '俊杰', '雨桐', '博文', '思远', '佳琪']
const name = (i: number) => `${SURNAMES[i % SURNAMES.length]}${GIVEN[(i >> 3) % GIVEN.length]}`
/** What is typed, word by word; each word is erased again key by key before the next. */
const WORDS = ['lhr', 'zhangxinyi', '王子', 'chenyt', 'xm']

const ids = (from: number, count: number) => Array.from({ length: count }, (_, i) => from + i)

async function serve(page: Page, scale: number) {
  const count = (full: number) => Math.round(full * scale)
  await serveTalk(page, { sessions: manySessions(count(1_000)), messages: history(5, 2) })
  // Registered after serveTalk's, so these answer first. Ids apart from the sessions' (2 up).
  await answerWith(page, '**/api/v1/{contact,group,organize}/*', {
    '/api/v1/contact/list': {
      items: ids(100_000, count(2_000)).map((id, i) => ({
        user_id: id,
        nickname: name(i),
        remark: i % 6 === 0 ? `${name(i + 5)}老师` : '',
        avatar: '',
        gender: 0,
        motto: '',
        group_id: 0,
      })),
    },
    '/api/v1/group/list': {
      items: ids(200_000, count(500)).map((id, i) => ({
        group_id: id,
        group_name: `${name(i)}的项目群 ${i}`,
        avatar: '',
        profile: '',
        creator_id: 1,
      })),
    },
    '/api/v1/organize/personnel-list': {
      items: ids(300_000, count(6_500)).map((id, i) => ({
        user_id: id,
        nickname: `${name(i * 7)}${i}`,
        avatar: '',
        gender: 0,
        motto: '',
      })),
    },
  })
  return count(1_000) + count(2_000) + count(500) + count(6_500)
}

async function typing(page: Page, scale: number) {
  const entries = await serve(page, scale)
  await page.goto('/message')
  await page.locator('.talk-item').first().waitFor()
  const switcher = page.locator('.quick-switcher')
  const index = await traceMainThread(page, async () => {
    await page.keyboard.press('Control+k')
    await expect(switcher).toHaveAttribute('data-indexed', String(entries), { timeout: 60_000 })
  })
  const field = page.getByRole('combobox', { name: '快速切换' })
  let keys = 0
  const type = await traceMainThread(page, async () => {
    for (const word of WORDS) {
      for (const key of word) {
        // A Latin key as a key press; a Chinese character as the text an input method puts in.
        await field.pressSequentially(key)
        keys++
        await page.waitForTimeout(30)
      }
      await expect(page.locator('.quick-switcher__row').first()).toBeVisible()
      for (let i = 0; i < word.length; i++) {
        await field.press('Backspace')
        keys++
        await page.waitForTimeout(30)
      }
    }
  })
  const figures = {
    entries,
    keystrokes: keys,
    ...longestTask('index', index),
    ...longestTask('keystroke', type),
    typingCpuMs: type.cpuMs,
  }
  console.log(`\nscale ${scale}: ${JSON.stringify(figures)}`)
  return figures
}

test('the quick switcher over 10,000 entries', async ({ browser }) => {
  test.setTimeout(600_000)
  const [small, large] = await atScales(browser, typing, [0.1, 1])
  printComparison('quick switcher', ['a tenth', 'full'], small, large)
  printLoadAndGoals('no main-thread task above 16 ms while typing')
})
