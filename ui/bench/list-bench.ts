// What the list benchmarks share: canned service answers, scrolling a list through while counting
// its rows, the longest tasks of a trace as figures, and the table comparing a small run with a
// full one.
import { loadavg } from 'node:os'
import type { Browser, Page } from '@playwright/test'
import type { traceMainThread } from './main-thread-trace'

export type Figures = Record<string, number>

/** Answers the requests to `pattern` whose path `replies` names; the others go on as before. */
export async function answerWith(page: Page, pattern: string, replies: Record<string, unknown>) {
  await page.route(pattern, (route) => {
    const reply = replies[new URL(route.request().url()).pathname]
    return reply ? route.fulfill({ json: reply }) : route.fallback()
  })
}

/**
 * Waits until the open conversation holds at least `count` records. The message list mounts only
 * the rows in view, so counting rows in the page cannot tell how much of the history arrived.
 */
export async function conversationHolds(page: Page, count: number) {
  await page.waitForFunction(
    (least) =>
      Number(document.querySelector('.message-list')?.getAttribute('data-records')) >= least,
    count,
  )
}

/** Scrolls the list under the pointer to its end in wheel steps, counting the rows that exist. */
export async function scrollThrough(page: Page, list: string, rows: string) {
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

type Trace = Awaited<ReturnType<typeof traceMainThread>>

/** The longest task of a trace in wall and CPU time, named after what was traced. */
export function longestTask(name: string, trace: Trace): Figures {
  return {
    [`${name}LongestTaskMs`]: trace.longestTaskMs,
    [`${name}LongestTaskCpuMs`]: trace.longestTaskCpuMs,
  }
}

/** `scenario` in a fresh 1200×800 page at each scale. */
export async function atScales<Scale>(
  browser: Browser,
  scenario: (page: Page, scale: Scale) => Promise<Figures>,
  scales: readonly Scale[],
): Promise<Figures[]> {
  const figures: Figures[] = []
  for (const scale of scales) {
    const context = await browser.newContext({ viewport: { width: 1200, height: 800 } })
    figures.push(await scenario(await context.newPage(), scale))
    await context.close()
  }
  return figures
}

const round = (value: number) => Math.round(value * 10) / 10

/** Prints the figures of a small and a full run side by side, with their ratio. */
export function printComparison(
  title: string,
  [smallName, largeName]: readonly [string, string],
  small: Figures,
  large: Figures,
) {
  console.log(`\n${title}: ${smallName.padStart(10)} ${largeName.padStart(12)}   ratio`)
  for (const key of Object.keys(large)) {
    const ratio = small[key] ? round(large[key] / small[key]) : '-'
    console.log(
      `  ${key.padEnd(26)} ${String(round(small[key])).padStart(8)} ${String(round(large[key])).padStart(12)} ${String(ratio).padStart(7)}`,
    )
  }
}

/** The machine's load beside the figures (wall times grow with it), and the goals. */
export function printLoadAndGoals(goals: string) {
  console.log(
    `\nload average ${loadavg()
      .map((value) => value.toFixed(1))
      .join(' ')}`,
  )
  console.log(`goals: ${goals}`)
}
