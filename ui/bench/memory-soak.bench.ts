// A working day compressed: one signed-in interface receives 50,000 messages (SOAK_MESSAGES)
// across its conversations from the real service while the user switches conversations, scrolls
// back through history and the connection drops now and then. After the first 1,000 messages
// and at the end: the page's JS heap after a forced collection (and what its typed arrays and
// script text hold outside it), the summed PSS of the browser's processes, and the service's RSS
// and open descriptors. Goals: heap ≤ 1.2×, PSS ≤ 1.3×, the service flat. SOAK_CENSUS=1 also
// counts the heap's objects by constructor at both points and prints the kinds that grew from the
// first to the last; SOAK_SNAPSHOT_DIR keeps the snapshots.
import { readFileSync, readdirSync } from 'node:fs'
import { test, type Page } from '@playwright/test'
import { serviceAvailable, serviceBinary, startService } from '../e2e/reference-service'
import { DEMO, openAs } from '../e2e/signed-in'
import { growth, takeCensus, type Census } from './heap-census'
import { commandLine, descendants, processMemory } from './proc-memory'
import {
  RECONNECT_EVERY,
  round,
  runSoakDay,
  SCROLL_EVERY,
  SOAK_SERVICE_ARGS,
  WARM_UP,
} from './soak-day'
import { keepSockets } from './socket-trap'

const SETTLED = 10_000
const SNAPSHOT_DIR = process.env.SOAK_SNAPSHOT_DIR
const CENSUS = process.env.SOAK_CENSUS === '1' || SNAPSHOT_DIR !== undefined

interface Figures {
  messages: number
  heapMb: number
  /**
   * What the page's scripts hold outside that heap: typed arrays' memory (the socket's window of
   * frame ids lives there) and the scripts' own text. It must stay flat too.
   */
  outsideHeapMb: number
  browserPssMb: number
  /**
   * The anonymous and shared-memory part of that PSS: what the browser allocated. The rest is
   * mapped files (the browser's code and data files), whose PSS also falls and rises as other
   * Chromium processes on the machine start and end, since they share those pages.
   */
  browserAllocatedMb: number
  /** PSS by Chromium process type (browser, renderer, gpu-process, utility, ...). */
  byType: Record<string, number>
  serviceRssMb: number
  serviceFds: number
  openRecords: number
}

/** The browser's processes: those below this one (the test worker) that are Chromium's. */
const browserPids = () =>
  descendants(process.pid).filter((pid) => commandLine(pid).includes('chrom'))

/** The service process listening on `port` (found by its command line). */
function servicePid(port: number): number {
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue
    try {
      const args = readFileSync(`/proc/${entry}/cmdline`, 'utf8').split('\0')
      if (args[0]?.endsWith('quoril-service') && args.includes(`127.0.0.1:${port}`)) {
        return Number(entry)
      }
    } catch {
      // ended while we looked
    }
  }
  throw new Error(`no service process on port ${port}`)
}

async function measure(page: Page, messages: number, service: number): Promise<Figures> {
  const cdp = await page.context().newCDPSession(page)
  await cdp.send('HeapProfiler.collectGarbage')
  const heap = await cdp.send('Runtime.getHeapUsage')
  await cdp.detach()
  const status = readFileSync(`/proc/${service}/status`, 'utf8')
  const openRecords = Number(
    (await page
      .locator('.message-list')
      .getAttribute('data-records')
      .catch(() => '0')) ?? 0,
  )
  const browser = browserPids().map((pid) => ({
    type: /--type=([\w-]+)/.exec(commandLine(pid))?.[1] ?? 'browser',
    ...processMemory(pid),
  }))
  const byType: Record<string, number> = {}
  for (const { type, pssKb } of browser) byType[type] = (byType[type] ?? 0) + pssKb / 1024
  return {
    messages,
    heapMb: heap.usedSize / 2 ** 20,
    outsideHeapMb: heap.backingStorageSize / 2 ** 20,
    browserPssMb: browser.reduce((sum, entry) => sum + entry.pssKb, 0) / 1024,
    browserAllocatedMb: browser.reduce((sum, entry) => sum + entry.allocatedKb, 0) / 1024,
    byType,
    serviceRssMb: Number(/^VmRSS:\s+(\d+)/m.exec(status)?.[1] ?? 0) / 1024,
    serviceFds: readdirSync(`/proc/${service}/fd`).length,
    openRecords,
  }
}

/** What the user does between two batches of arriving messages. */
async function act(page: Page, batch: number) {
  const rows = page.locator('.talk-item')
  const count = await rows.count()
  await rows.nth(batch % Math.max(count, 1)).click()
  await page.locator('.message-row').first().waitFor({ timeout: 30_000 })
  if (batch % SCROLL_EVERY === 0) {
    const list = page.locator('.message-list')
    await list.hover()
    for (let i = 0; i < 5; i++) await page.mouse.wheel(0, -2000)
    await page.waitForTimeout(300)
    for (let i = 0; i < 10; i++) await page.mouse.wheel(0, 4000)
  }
  if (batch % RECONNECT_EVERY === 0) {
    // The network drops the socket; the interface comes back by itself.
    await page.evaluate(() => {
      const sockets = (window as unknown as { __sockets: WebSocket[] }).__sockets
      sockets.at(-1)?.close(4000, 'soak')
    })
  }
}

test('a working day of messages', async ({ browser }) => {
  test.skip(!serviceAvailable, `reference service not built (${serviceBinary})`)
  test.setTimeout(3 * 3600_000)
  // Acknowledgements of a day's messages arrive within minutes here: let the socket take them.
  const service = await startService(SOAK_SERVICE_ARGS)
  try {
    const port = Number(new URL(service.baseUrl).port)
    const pid = servicePid(port)
    const page = await openAs(browser, service.baseUrl, DEMO.liMing, {
      prepare: (context) => context.addInitScript(keepSockets),
    })
    // The automation's network tracking keeps each request's data in the page's process (no
    // user's browser does): their number tells how much of the growth outside the heap is that.
    let requests = 0
    page.on('request', () => (requests += 1))
    const figures: Figures[] = []
    const censuses: Census[] = []
    const conversations = await runSoakDay(service.baseUrl, {
      act: (batch) => act(page, batch),
      measure: async (sent) => {
        figures.push(await measure(page, sent, pid))
        const last = figures.at(-1)!
        const types = Object.entries(last.byType)
          .map(([type, mb]) => `${type} ${round(mb)}`)
          .join(', ')
        console.log(
          `${String(sent).padStart(6)} messages: heap ${last.heapMb.toFixed(2)} MB (outside it ${last.outsideHeapMb.toFixed(2)}), browser PSS ${round(last.browserPssMb)} MB (allocated ${round(last.browserAllocatedMb)}; ${types}), service RSS ${round(last.serviceRssMb)} MB, ${last.serviceFds} descriptors, ${last.openRecords} records open`,
        )
        if (CENSUS) {
          const file = SNAPSHOT_DIR && `${SNAPSHOT_DIR}/soak-${sent}.heapsnapshot`
          censuses.push(await takeCensus(page, file))
        }
      },
    })
    const first = figures.find((entry) => entry.messages === WARM_UP) ?? figures[0]!
    const end = figures.at(-1)!
    console.log(
      `\nover ${conversations} conversations, ${first.messages} → ${end.messages} messages:`,
    )
    console.log(
      `  JS heap         ${(end.heapMb / first.heapMb).toFixed(3)}× (goal ≤ 1.2×); outside it ${(end.outsideHeapMb / first.outsideHeapMb).toFixed(2)}×`,
    )
    // By 10,000 messages the optimising compiler has done its work and the socket's memory of
    // recent frame ids (10,000 at most, 180 s each) is full, which a day squeezed into minutes
    // reaches at once: from there on, growth is creep.
    const settled = figures.find((entry) => entry.messages === SETTLED)
    if (settled && settled !== end) {
      console.log(`  JS heap after ${SETTLED}  ${(end.heapMb / settled.heapMb).toFixed(2)}×`)
    }
    console.log(
      `  browser PSS     ${(end.browserPssMb / first.browserPssMb).toFixed(2)}× (goal ≤ 1.3×)`,
    )
    console.log(
      `  browser PSS of allocated memory ${(end.browserAllocatedMb / first.browserAllocatedMb).toFixed(2)}×`,
    )
    console.log(`  service RSS     ${(end.serviceRssMb / first.serviceRssMb).toFixed(2)}×`)
    console.log(`  service fds     ${first.serviceFds} → ${end.serviceFds}`)
    console.log(`  page requests   ${requests} (each kept by the automation's network tracking)`)
    if (censuses.length > 1) {
      console.log('\nheap kinds that grew most (self size, count):')
      for (const line of growth(censuses[0]!, censuses.at(-1)!)) console.log(`  ${line}`)
    }
  } finally {
    await service.stop()
  }
})
