// Figures of the message view with a very long session list and a long history, each beside a
// baseline measured in the same run (a tenth of the list, a single page). The machine's load
// average is printed too: on a busy machine every task takes longer.
import { loadavg } from 'node:os'
import { test, type Page } from '@playwright/test'
import { history, manySessions, serveTalk } from '../e2e/talk-routes'
import { conversationHolds } from './list-bench'

const PAGES_BACK = 20
const PAGE_SIZE = 30
/** The scripted scroll: this many frames, one viewport further each frame. */
const SCROLL_FRAMES = 60
const SCROLL_STEP = 900

/** Starts collecting long tasks (over 50 ms) before the page's own scripts run. */
async function watchLongTasks(page: Page) {
  await page.addInitScript(() => {
    const tasks: number[] = []
    ;(window as unknown as { __longTasks: number[] }).__longTasks = tasks
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) tasks.push(entry.duration)
    }).observe({ type: 'longtask', buffered: true })
  })
}

/** The longest task since the last call, in ms (0 when none passed 50 ms), and their number. */
const takeLongTasks = (page: Page) =>
  page.evaluate(() => {
    const tasks = (window as unknown as { __longTasks: number[] }).__longTasks
    const figures = { longest: Math.max(0, ...tasks), count: tasks.length }
    tasks.length = 0
    return figures
  })

const rowCount = (page: Page) => page.locator('.talk-item').count()

interface ListFigures {
  sessions: number
  replyMs: number
  renderMs: number
  firstPaintMs: number
  rowsAfterLoad: number
  rowsAtEnd: number
  longestLoadTaskMs: number
  longestScrollTaskMs: number
  longScrollTasks: number
}

async function measureList(page: Page, sessions: number): Promise<ListFigures> {
  await watchLongTasks(page)
  await page.addInitScript(() => {
    // The moment the first row exists, and the frame after it: the list's first paint.
    new MutationObserver((_, observer) => {
      if (!document.querySelector('.talk-item')) return
      observer.disconnect()
      const marks = window as unknown as Record<string, number>
      marks.__rowsAt = performance.now()
      requestAnimationFrame(() => (marks.__paintAt = performance.now()))
    }).observe(document, { childList: true, subtree: true })
  })
  await serveTalk(page, { sessions: manySessions(sessions), messages: history(10, 3) })
  await page.goto('/message')
  await page.locator('.talk-item').first().waitFor()
  await page.waitForFunction(() => '__paintAt' in window)
  const timing = await page.evaluate(() => {
    const marks = window as unknown as Record<string, number>
    const reply = performance
      .getEntriesByType('resource')
      .find((entry) => entry.name.includes('/talk/session-list')) as PerformanceResourceTiming
    return {
      replyMs: reply.responseEnd - reply.startTime,
      renderMs: marks.__paintAt - reply.responseEnd,
      firstPaintMs: marks.__paintAt,
    }
  })
  const rowsAfterLoad = await rowCount(page)
  const loadTasks = await takeLongTasks(page)

  // Scripted scroll, one viewport per frame, as a user flinging the list would.
  await page.evaluate(
    async ({ frames, step }) => {
      const scroller = document.querySelector('.talk-list__rows .v-vl') as HTMLElement
      for (let frame = 0; frame < frames; frame++) {
        scroller.scrollTop += step
        await new Promise((resolve) => requestAnimationFrame(resolve))
      }
      await new Promise((resolve) => setTimeout(resolve, 200))
    },
    { frames: SCROLL_FRAMES, step: SCROLL_STEP },
  )
  const scrollTasks = await takeLongTasks(page)
  await page.evaluate(async () => {
    const scroller = document.querySelector('.talk-list__rows .v-vl') as HTMLElement
    scroller.scrollTop = scroller.scrollHeight
    await new Promise((resolve) => setTimeout(resolve, 300))
  })
  return {
    sessions,
    ...timing,
    rowsAfterLoad,
    rowsAtEnd: await rowCount(page),
    longestLoadTaskMs: loadTasks.longest,
    longestScrollTaskMs: scrollTasks.longest,
    longScrollTasks: scrollTasks.count,
  }
}

async function measurePaging(page: Page, pages: number) {
  await watchLongTasks(page)
  const total = (pages + 1) * PAGE_SIZE
  await serveTalk(page, { sessions: manySessions(20), messages: history(total, 3) })
  await page.goto('/message')
  await page.locator('.talk-item').first().click()
  await conversationHolds(page, PAGE_SIZE)
  // An opened conversation holds its end in view for 400 ms while its rows settle.
  await page.waitForTimeout(600)
  await takeLongTasks(page)
  const started = Date.now()
  for (let n = 2; n <= pages + 1; n++) {
    await page.evaluate(() => {
      document.querySelector('.message-list .chat-plus__scroller')!.scrollTop = 0
    })
    await conversationHolds(page, n * PAGE_SIZE)
  }
  const tasks = await takeLongTasks(page)
  return { pages, totalMs: Date.now() - started, longestTaskMs: tasks.longest }
}

const round = (value: number) => Math.round(value * 10) / 10

test('session list and history paging', async ({ browser }) => {
  const list = async (count: number) => {
    const context = await browser.newContext({ viewport: { width: 1200, height: 800 } })
    const figures = await measureList(await context.newPage(), count)
    await context.close()
    return figures
  }
  const paging = async (pages: number) => {
    const context = await browser.newContext({ viewport: { width: 1200, height: 800 } })
    const figures = await measurePaging(await context.newPage(), pages)
    await context.close()
    return figures
  }

  const baseline = await list(1_000)
  const large = await list(10_000)
  console.log(
    `\nload average ${loadavg()
      .map((value) => value.toFixed(1))
      .join(' ')}`,
  )
  console.log(`scripted scroll: ${SCROLL_FRAMES} frames of ${SCROLL_STEP} px`)
  console.log('session list           1000 sessions   10000 sessions   ratio')
  for (const key of Object.keys(large) as (keyof ListFigures)[]) {
    if (key === 'sessions') continue
    const ratio = baseline[key] ? round(large[key] / baseline[key]) : '-'
    console.log(
      `${key.padEnd(22)} ${String(round(baseline[key])).padStart(12)} ${String(round(large[key])).padStart(16)} ${String(ratio).padStart(7)}`,
    )
  }
  console.log('goals: rows in the page under 40; no task above 50 ms while scrolling')

  const onePage = await paging(1)
  const twenty = await paging(PAGES_BACK)
  console.log('\nhistory paging          1 page   20 pages')
  console.log(
    `total ms           ${String(onePage.totalMs).padStart(11)} ${String(twenty.totalMs).padStart(10)}`,
  )
  console.log(
    `longest task ms    ${String(round(onePage.longestTaskMs)).padStart(11)} ${String(round(twenty.longestTaskMs)).padStart(10)}`,
  )
})
