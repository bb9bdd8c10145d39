// An organization of 20,000 members in 500 departments (the shape `--seed bench-organize` makes):
// the directory loaded, searched, narrowed to one department and scrolled. Figures: the time
// until the first member shows, the members and department rows that exist in the page at most
// (goal: under 40 each), and the longest main-thread task (goal: none above 50 ms), in wall time
// and in the thread's CPU time. A tenth of the data is measured beside it as the baseline.
import { test, type Page } from '@playwright/test'
import { history, manySessions, serveTalk } from '../e2e/talk-routes'
import {
  answerWith,
  atScales,
  longestTask,
  printComparison,
  printLoadAndGoals,
  scrollThrough,
} from './list-bench'
import { traceMainThread } from './main-thread-trace'

const TOP = 20
const BELOW_EACH = 24
const SURNAMES = ['李', '王', '张', '刘', '陈', '杨', '黄', '赵', '吴', '周', '徐', '孙']
const GIVEN = ['子涵', '浩然', '欣怡', '宇轩', '梓萱', '俊杰', '雨桐', '博文', '思远', '佳琪']

function departments(scale: number) {
  const items = [{ dept_id: -1, parent_id: 0, dept_name: '压测集团', ancestors: '', count: 0 }]
  const top = Math.max(2, Math.round(TOP * scale))
  for (let t = 1; t <= top; t++) {
    const topId = t * 100
    items.push({
      dept_id: topId,
      parent_id: -1,
      dept_name: `事业部${t}`,
      ancestors: '-1',
      count: 0,
    })
    for (let s = 1; s <= BELOW_EACH; s++) {
      items.push({
        dept_id: topId + s,
        parent_id: topId,
        dept_name: `项目组${s}`,
        ancestors: `-1,${topId}`,
        count: 0,
      })
    }
  }
  return items
}

function personnel(count: number, depts: ReturnType<typeof departments>) {
  const leaves = depts.filter((d) => d.dept_id !== -1)
  return Array.from({ length: count }, (_, i) => {
    const dept = leaves[i % leaves.length]
    return {
      user_id: 1000 + i,
      nickname: `${SURNAMES[i % SURNAMES.length]}${GIVEN[(i >> 4) % GIVEN.length]}${i}`,
      avatar: '',
      gender: i % 3,
      motto: i % 2 ? `个性签名 ${i}` : '',
      remark: '',
      position_items: [{ name: ['经理', '组长', '工程师', '专员'][i % 4], sort: i % 4 }],
      dept_item: { dept_id: dept.dept_id, ancestors: dept.ancestors },
    }
  })
}

async function serve(page: Page, scale: number) {
  await serveTalk(page, { sessions: manySessions(20), messages: history(5, 2) })
  const depts = departments(scale)
  // Registered after serveTalk's, so these answer first.
  await answerWith(page, '**/api/v1/{user,contact,contact-group,organize}/*', {
    '/api/v1/user/setting': { user_info: { uid: 1, nickname: '我', is_qiye: true }, setting: {} },
    '/api/v1/contact/list': { items: [] },
    '/api/v1/contact-group/list': { items: [] },
    '/api/v1/organize/department-list': { items: depts },
    '/api/v1/organize/personnel-list': { items: personnel(Math.round(20_000 * scale), depts) },
  })
}

async function directory(page: Page, scale: number) {
  await serve(page, scale)
  await page.goto('/message')
  await page.locator('.talk-item').first().waitFor()
  await page.locator('.menu-rail__item', { hasText: '通讯录' }).click()
  const entry = page.locator('.contact-layout__entry', { hasText: '企业组织' })
  let firstRowMs = 0
  const load = await traceMainThread(page, async () => {
    const started = Date.now()
    await entry.click()
    await page.locator('.organize-row').first().waitFor()
    await page.locator('.n-tree-node').first().waitFor()
    firstRowMs = Date.now() - started
  })
  const search = await traceMainThread(page, async () => {
    await page.locator('.organize-view__search input').fill('张浩然')
    await page.locator('.organize-row').first().waitFor()
    await page.locator('.organize-view__search input').fill('')
  })
  let mostRows = 0
  let mostDepartments = 0
  const scroll = await traceMainThread(page, async () => {
    mostRows = await scrollThrough(page, '.organize-view__list', '.organize-row')
    mostDepartments = await scrollThrough(page, '.organize-view__tree', '.n-tree-node')
  })
  // A department near the end of the tree, where the scrolling left it.
  const choose = await traceMainThread(page, async () => {
    await page.locator('.n-tree-node', { hasText: '项目组' }).last().click()
    await page.locator('.organize-view__path', { hasText: '项目组' }).waitFor()
  })
  const figures = {
    firstRowMs,
    mostMembersInPage: mostRows,
    mostDepartmentsInPage: mostDepartments,
    ...longestTask('load', load),
    ...longestTask('search', search),
    ...longestTask('choose', choose),
    ...longestTask('scroll', scroll),
    scrollTasksOver50CpuMs: scroll.tasksOver50CpuMs,
  }
  console.log(`\nscale ${scale}: ${JSON.stringify(figures)}`)
  return figures
}

test('an organization of 20,000 members in 500 departments', async ({ browser }) => {
  // Twenty thousand rows traced four times take a quarter of an hour on a loaded machine.
  test.setTimeout(1_800_000)
  const [small, large] = await atScales(browser, directory, [0.1, 1])
  printComparison('organization directory', ['a tenth', 'full'], small, large)
  printLoadAndGoals('under 40 rows of each list in the page, no main-thread task above 50 ms')
})
