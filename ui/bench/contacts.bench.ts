// A user with 5,000 friends and a group of 2,000 members: the friend list and the member column
// beside the group conversation, loaded and then scrolled from top to bottom. Figures: the time
// until the first row shows, the rows that exist in the page at most (goal: under 40), and the
// longest main-thread task (goal: none above 50 ms), in wall time and in the thread's CPU time.
// A tenth of the data is measured beside it as the baseline.
import { loadavg } from 'node:os'
import { test, type Page } from '@playwright/test'
import { manySessions, serveTalk, history } from '../e2e/talk-routes'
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
  const replies: Record<string, unknown> = {
    '/api/v1/contact/list': { items: friends(friendCount) },
    '/api/v1/contact-group/list': { items: groups },
    '/api/v1/group/member-list': { items: members(memberCount) },
    '/api/v1/group/detail': { group_id: GROUP_ID, group_name: '项目群 0', is_mute: 0 },
  }
  // Registered after serveTalk's, so these answer first.
  await page.route('**/api/v1/{contact,contact-group,group}/*', (route) => {
    const reply = replies[new URL(route.request().url()).pathname]
    return reply ? route.fulfill({ json: reply }) : route.fallback()
  })
}

/** Scrolls the list under the pointer to its end in wheel steps, counting the rows that exist. */
async function scrollThrough(page: Page, list: string, rows: string) {
  const box = (await page.locator(list).boundingBox())!
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2)
  let mostRows = 0
  for (let step = 0; step < 60; step++) {
    await page.mouse.wheel(0, 2000)
    await page.waitForTimeout(16)
    mostRows = Math.max(mostRows, await page.locator(rows).count())
  }
  return mostRows
}

async function friendList(page: Page, scale: number) {
  await serve(page, 5_000 * scale, 2_000 * scale)
  await page.goto('/message')
  await page.locator('.talk-item').first().waitFor()
  let firstRowMs = 0
  const load = await traceMainThread(page, async () => {
    const started = Date.now()
    await page.locator('.menu-rail__item', { hasText: '通讯录' }).click()
    await page.locator('.friend-row').first().waitFor()
    firstRowMs = Date.now() - started
  })
  let mostRows = 0
  const scroll = await traceMainThread(page, async () => {
    mostRows = await scrollThrough(page, '.friend-view__list', '.friend-row')
  })
  return { firstRowMs, mostRows, load, scroll }
}

async function memberColumn(page: Page, scale: number) {
  await serve(page, 5_000 * scale, 2_000 * scale)
  await page.goto('/message')
  await page.locator('.talk-item', { hasText: /项目群 0(?!\d)/ }).click()
  await page.locator('.group-tools [title="群成员"]').waitFor()
  let firstRowMs = 0
  const load = await traceMainThread(page, async () => {
    const started = Date.now()
    await page.locator('.group-tools [title="群成员"]').click()
    await page.locator('.group-member__item').first().waitFor()
    firstRowMs = Date.now() - started
  })
  let mostRows = 0
  const scroll = await traceMainThread(page, async () => {
    mostRows = await scrollThrough(page, '.group-member__list', '.group-member__item')
  })
  return { firstRowMs, mostRows, load, scroll }
}

const round = (value: number) => Math.round(value * 10) / 10

function flatten(figures: Awaited<ReturnType<typeof friendList>>): Record<string, number> {
  return {
    firstRowMs: figures.firstRowMs,
    mostRowsInPage: figures.mostRows,
    loadLongestTaskMs: figures.load.longestTaskMs,
    loadLongestTaskCpuMs: figures.load.longestTaskCpuMs,
    scrollLongestTaskMs: figures.scroll.longestTaskMs,
    scrollLongestTaskCpuMs: figures.scroll.longestTaskCpuMs,
    scrollTasksOver50CpuMs: figures.scroll.tasksOver50CpuMs,
  }
}

test('5,000 friends and 2,000 members', async ({ browser }) => {
  const run = async (scenario: typeof friendList, scale: number) => {
    const context = await browser.newContext({ viewport: { width: 1200, height: 800 } })
    const figures = flatten(await scenario(await context.newPage(), scale))
    await context.close()
    return figures
  }
  for (const [name, scenario] of [
    ['friend list (5,000 friends)', friendList],
    ['member column (2,000 members)', memberColumn],
  ] as const) {
    const small = await run(scenario, 0.1)
    const large = await run(scenario, 1)
    console.log(`\n${name}: ${'a tenth'.padStart(18)} ${'full'.padStart(10)}   ratio`)
    for (const key of Object.keys(large)) {
      const ratio = small[key] ? round(large[key] / small[key]) : '-'
      console.log(
        `  ${key.padEnd(24)} ${String(round(small[key])).padStart(8)} ${String(round(large[key])).padStart(10)} ${String(ratio).padStart(7)}`,
      )
    }
  }
  console.log(
    `\nload average ${loadavg()
      .map((value) => value.toFixed(1))
      .join(' ')}`,
  )
  console.log('goals: under 40 rows in the page, no main-thread task above 50 ms')
})
