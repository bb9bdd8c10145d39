// A user with 5,000 friends and a group of 2,000 members: the friend list and the member column
// beside the group conversation, loaded and then scrolled from top to bottom. Figures: the time
// until the first row shows, the rows that exist in the page at most (goal: under 40), and the
// longest main-thread task (goal: none above 50 ms), in wall time and in the thread's CPU time.
// A tenth of the data is measured beside it as the baseline.
import { test, type Page } from '@playwright/test'
import { manySessions, serveTalk, history } from '../e2e/talk-routes'
import {
  answerWith,
  atScales,
  longestTask,
  printComparison,
  printLoadAndGoals,
  scrollThrough,
} from './list-bench'
import { traceMainThread } from './main-thread-trace'

const GROUP_ID = 2 // "项目群 0" of manySessions

function friends(count: number) {
  return Array.from({ length: count }, (_, i) => ({
    user_id: 1000 + i,
    nickname: `好友 ${i}`,
    remark: i % 5 === 0 ? `备注 ${i}` : '',
    avatar: '',
    gender: i % 3,
    motto: i % 2 ? `个性签名 ${i}` : '',
    group_id: (i % 4) + 1,
  }))
}

function members(count: number) {
  return Array.from({ length: count }, (_, i) => ({
    user_id: 1000 + i,
    nickname: `成员 ${i}`,
    avatar: '',
    gender: 0,
    leader: i === 0 ? 1 : i < 5 ? 2 : 3,
    remark: '',
    is_mute: 0,
  }))
}

async function serve(page: Page, friendCount: number, memberCount: number) {
  await serveTalk(page, { sessions: manySessions(50), messages: history(20, GROUP_ID) })
  const groups = [1, 2, 3, 4].map((id) => ({ id, name: `分组 ${id}`, count: friendCount / 4 }))
  // Registered after serveTalk's, so these answer first.
  await answerWith(page, '**/api/v1/{contact,contact-group,group}/*', {
    '/api/v1/contact/list': { items: friends(friendCount) },
    '/api/v1/contact-group/list': { items: groups },
    '/api/v1/group/member-list': { items: members(memberCount) },
    '/api/v1/group/detail': { group_id: GROUP_ID, group_name: '项目群 0', is_mute: 0 },
  })
}

/** Opening a list, then scrolling it through: the figures both scenarios report. */
async function openAndScroll(page: Page, open: () => Promise<void>, list: string, rows: string) {
  let firstRowMs = 0
  const load = await traceMainThread(page, async () => {
    const started = Date.now()
    await open()
    await page.locator(rows).first().waitFor()
    firstRowMs = Date.now() - started
  })
  let mostRows = 0
  const scroll = await traceMainThread(page, async () => {
    mostRows = await scrollThrough(page, list, rows)
  })
  return {
    firstRowMs,
    mostRowsInPage: mostRows,
    ...longestTask('load', load),
    ...longestTask('scroll', scroll),
    scrollTasksOver50CpuMs: scroll.tasksOver50CpuMs,
  }
}

async function friendList(page: Page, scale: number) {
  await serve(page, 5_000 * scale, 2_000 * scale)
  await page.goto('/message')
  await page.locator('.talk-item').first().waitFor()
  return openAndScroll(
    page,
    () => page.locator('.menu-rail__item', { hasText: '通讯录' }).click(),
    '.friend-view__list',
    '.friend-row',
  )
}

async function memberColumn(page: Page, scale: number) {
  await serve(page, 5_000 * scale, 2_000 * scale)
  await page.goto('/message')
  await page.locator('.talk-item', { hasText: /项目群 0(?!\d)/ }).click()
  await page.locator('.group-tools [title="群成员"]').waitFor()
  return openAndScroll(
    page,
    () => page.locator('.group-tools [title="群成员"]').click(),
    '.group-member__list',
    '.group-member__item',
  )
}

test('5,000 friends and 2,000 members', async ({ browser }) => {
  test.setTimeout(900_000)
  for (const [name, scenario] of [
    ['friend list (5,000 friends)', friendList],
    ['member column (2,000 members)', memberColumn],
  ] as const) {
    const [small, large] = await atScales(browser, scenario, [0.1, 1])
    printComparison(name, ['a tenth', 'full'], small, large)
  }
  printLoadAndGoals('under 40 rows in the page, no main-thread task above 50 ms')
})
