// A burst of 1,000 new-message events from the socket, once into the open conversation and once
// into conversations that are only rows of the session list: the longest main-thread task while
// they arrive (goal: none above 50 ms) and the time until the last one is on screen. A burst of
// 100 is measured beside it as the baseline.
import { loadavg } from 'node:os'
import { test, type Page } from '@playwright/test'
import { SELF_UID, history, manySessions, serveTalk } from '../e2e/talk-routes'

/** The private conversation with user 3 ("同事 1" in manySessions) is the one opened. */
const OPEN_PEER = 3

async function watchLongTasks(page: Page) {
  await page.addInitScript(() => {
    const tasks: number[] = []
    ;(window as unknown as { __longTasks: number[] }).__longTasks = tasks
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) tasks.push(entry.duration)
    }).observe({ type: 'longtask', buffered: true })
  })
}

const takeLongTasks = (page: Page) =>
  page.evaluate(() => {
    const tasks = (window as unknown as { __longTasks: number[] }).__longTasks
    const figures = { longest: Math.max(0, ...tasks), count: tasks.length }
    tasks.length = 0
    return figures
  })

/**
 * The message view on 200 sessions, with an open socket that says nothing by itself. The page's
 * socket object is kept, so that a burst can be handed to it from inside the page: frames sent
 * from the test process one by one would measure the test's own messaging instead.
 */
async function openPage(page: Page) {
  await watchLongTasks(page)
  await serveTalk(page, { sessions: manySessions(200), messages: history(30, OPEN_PEER) })
  // Registered after serveTalk's refusal, so this one answers: the socket opens and stays.
  await page.routeWebSocket(/\/wss\//, () => {})
  await page.addInitScript(() => {
    const sockets: WebSocket[] = []
    ;(window as unknown as { __sockets: WebSocket[] }).__sockets = sockets
    window.WebSocket = new Proxy(window.WebSocket, {
      construct(target, args: [string]) {
        const socket = Reflect.construct(target, args) as WebSocket
        sockets.push(socket)
        return socket
      },
    })
  })
  await page.goto('/message')
  await page.locator('.talk-item').first().waitFor()
  await page.waitForFunction(() => {
    const sockets = (window as unknown as { __sockets: WebSocket[] }).__sockets
    return sockets.at(-1)?.readyState === WebSocket.OPEN
  })
}

/**
 * Queues `count` new-message frames on the page's socket, each its own task as frames read from
 * the network are; `peers[n % peers.length]` sends the n-th. The frames are written inside the
 * page, so that handing them over is not measured. Resolves with the ms until `lastShown` holds.
 */
async function burst(page: Page, count: number, peers: number[], lastShown: string) {
  await page.waitForTimeout(600)
  await takeLongTasks(page)
  const started = await page.evaluate(
    ({ count, peers }) => {
      const socket = (window as unknown as { __sockets: WebSocket[] }).__sockets.at(-1)!
      const channel = new MessageChannel()
      channel.port1.onmessage = (event) =>
        socket.onmessage?.(new MessageEvent('message', { data: event.data }))
      for (let n = 1; n <= count; n++) {
        const peer = peers[n % peers.length]
        const body = {
          msg_id: `burst-${n}`,
          msg_type: 1,
          from_id: peer,
          nickname: `同事 ${peer}`,
          avatar: '',
          send_time: '2026-03-15 10:00:00',
          is_revoked: 0,
          extra: JSON.stringify({ content: `连发第 ${n} 条 &lt;b&gt;纯文本&lt;/b&gt;` }),
          quote: '{}',
        }
        const payload = { talk_mode: 1, to_from_id: peer, from_id: peer, body }
        channel.port2.postMessage(JSON.stringify({ event: 'im.message', payload }))
      }
      return performance.now()
    },
    { count, peers },
  )
  await page.waitForFunction(lastShown, undefined, { timeout: 120_000, polling: 'raf' })
  const shownAt = await page.evaluate(() => performance.now())
  await page.waitForTimeout(300)
  return { lastOnScreenMs: shownAt - started, tasks: await takeLongTasks(page) }
}

async function intoOpenConversation(page: Page, count: number) {
  await openPage(page)
  await page
    .locator('.talk-item', { hasText: new RegExp(`同事 ${OPEN_PEER - 2}(?!\\d)`) })
    .first()
    .click()
  await page.locator('.message-row').nth(29).waitFor()
  return burst(
    page,
    count,
    [OPEN_PEER],
    `document.querySelector('[data-msg-id="burst-${count}"]') !== null`,
  )
}

async function intoTheList(page: Page, count: number) {
  await openPage(page)
  // Spread over the private conversations of the list; none of them is open.
  const peers = Array.from({ length: 50 }, (_, i) => 3 + 3 * i).filter((id) => (id - 2) % 3 !== 0)
  return burst(
    page,
    count,
    peers,
    `[...document.querySelectorAll('.talk-item')].some((row) => row.textContent.includes('连发第 ${count} 条'))`,
  )
}

const round = (value: number) => Math.round(value * 10) / 10

test('a burst of live messages', async ({ browser }) => {
  const run = async (scenario: typeof intoTheList, count: number) => {
    const context = await browser.newContext({ viewport: { width: 1200, height: 800 } })
    const figures = await scenario(await context.newPage(), count)
    await context.close()
    return figures
  }
  for (const [name, scenario] of [
    ['open conversation', intoOpenConversation],
    ['session list', intoTheList],
  ] as const) {
    const small = await run(scenario, 100)
    const large = await run(scenario, 1_000)
    console.log(
      `\n${name}: ${'100 events'.padStart(14)} ${'1000 events'.padStart(14)}   ratio\n` +
        `  last on screen ms ${String(round(small.lastOnScreenMs)).padStart(10)} ${String(round(large.lastOnScreenMs)).padStart(14)} ${String(round(large.lastOnScreenMs / small.lastOnScreenMs)).padStart(7)}\n` +
        `  longest task ms   ${String(round(small.tasks.longest)).padStart(10)} ${String(round(large.tasks.longest)).padStart(14)}\n` +
        `  tasks over 50 ms  ${String(small.tasks.count).padStart(10)} ${String(large.tasks.count).padStart(14)}`,
    )
  }
  console.log(
    `\nload average ${loadavg()
      .map((value) => value.toFixed(1))
      .join(' ')}`,
  )
  console.log(`self uid ${SELF_UID}; goal: no task above 50 ms while the burst arrives`)
})
