// A burst of 1,000 new-message events from the socket, once into the open conversation and once
// into conversations that are only rows of the session list: the longest main-thread task while
// they arrive (goal: none above 50 ms), in wall time and in the thread's CPU time, and the time
// until the last one is on screen. A burst of 100 is measured beside it as the baseline.
import { loadavg } from 'node:os'
import { test, type Page } from '@playwright/test'
import { history, manySessions, serveTalk } from '../e2e/talk-routes'
import { traceMainThread } from './main-thread-trace'
import { conversationHolds } from './list-bench'
import { keepSockets } from './socket-trap'

/** The private conversation with user 3 ("同事 1" in manySessions) is the one opened. */
const OPEN_PEER = 3

/**
 * The message view on 200 sessions, with an open socket that says nothing by itself. The page's
 * socket object is kept, so that a burst can be handed to it from inside the page: frames sent
 * from the test process one by one would measure the test's own messaging instead.
 */
async function openPage(page: Page) {
  await serveTalk(page, { sessions: manySessions(200), messages: history(30, OPEN_PEER) })
  // Registered after serveTalk's refusal, so this one answers: the socket opens and stays.
  await page.routeWebSocket(/\/wss\//, () => {})
  await page.addInitScript(keepSockets)
  await page.goto('/message')
  await page.locator('.talk-item').first().waitFor()
  await page.waitForFunction(() => {
    const sockets = (window as unknown as { __sockets: WebSocket[] }).__sockets
    return sockets.at(-1)?.readyState === WebSocket.OPEN
  })
}

/**
 * Queues `count` new-message frames on the page's socket, each its own task as frames read from
 * the network are; `peers[n % peers.length]` sends the n-th. The frames are written beforehand,
 * so that only handing them to the socket is measured. Resolves with the ms until `lastShown`
 * holds and the figures of the main thread meanwhile.
 */
async function burst(page: Page, count: number, peers: number[], lastShown: string) {
  await page.evaluate(
    ({ count, peers }) => {
      const frames: string[] = []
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
        frames.push(JSON.stringify({ event: 'im.message', payload }))
      }
      ;(window as unknown as { __frames: string[] }).__frames = frames
    },
    { count, peers },
  )
  await page.waitForTimeout(600)
  let lastOnScreenMs = 0
  const thread = await traceMainThread(page, async () => {
    const started = await page.evaluate(() => {
      const socket = (window as unknown as { __sockets: WebSocket[] }).__sockets.at(-1)!
      const channel = new MessageChannel()
      channel.port1.onmessage = (event) =>
        socket.onmessage?.(new MessageEvent('message', { data: event.data }))
      for (const frame of (window as unknown as { __frames: string[] }).__frames) {
        channel.port2.postMessage(frame)
      }
      return performance.now()
    })
    await page.waitForFunction(lastShown, undefined, { timeout: 120_000, polling: 'raf' })
    lastOnScreenMs = (await page.evaluate(() => performance.now())) - started
    await page.waitForTimeout(300)
  })
  return { lastOnScreenMs, ...thread }
}

async function intoOpenConversation(page: Page, count: number) {
  await openPage(page)
  await page
    .locator('.talk-item', { hasText: new RegExp(`同事 ${OPEN_PEER - 2}(?!\\d)`) })
    .first()
    .click()
  await conversationHolds(page, 30)
  return burst(
    page,
    count,
    [OPEN_PEER],
    `document.querySelector('[data-msg-id="burst-${count}"]') !== null`,
  )
}

async function intoTheList(page: Page, count: number) {
  await openPage(page)
  // Spread over 50 private conversations of the list (users 3, 6, 9 ...); none of them is open.
  const peers = Array.from({ length: 50 }, (_, i) => 3 + 3 * i)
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
    console.log(`\n${name}: ${'100 events'.padStart(24)} ${'1000 events'.padStart(12)}   ratio`)
    for (const key of Object.keys(large) as (keyof typeof large)[]) {
      const ratio = small[key] ? round(large[key] / small[key]) : '-'
      console.log(
        `  ${key.padEnd(22)} ${String(round(small[key])).padStart(10)} ${String(round(large[key])).padStart(12)} ${String(ratio).padStart(7)}`,
      )
    }
  }
  console.log(
    `\nload average ${loadavg()
      .map((value) => value.toFixed(1))
      .join(' ')}`,
  )
  console.log('goal: no main-thread task above 50 ms while the burst arrives')
})
