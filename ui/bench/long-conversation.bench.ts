// A conversation of 100,000 messages of mixed kinds, paged by 30 as the service pages it: the
// time from the click on its row to the drawn screen (goal: under 100 ms), the rows that exist in
// the page (goal: under 200), and the longest main-thread task while the view scrolls back
// through 2,000 of them (goal: none above 50 ms). A conversation of 1,000 is measured beside it.
import { loadavg } from 'node:os'
import { test, type Page } from '@playwright/test'
import { SELF_UID, manySessions, minutesAgo, serveTalk } from '../e2e/talk-routes'
import { traceMainThread } from './main-thread-trace'

const PEER = 3

/** Every drawn kind in turn: texts with links and names, code, pictures, files, lines of the system. */
function mixedHistory(total: number, now = new Date()) {
  const bodies = [
    (i: number) => [
      1,
      { content: `第 ${i} 条 https://example.com/${i} @同事 &lt;b&gt;纯文本&lt;/b&gt;` },
    ],
    (i: number) => [2, { lang: 'typescript', code: `const n${i} = ${i}\nexport default n${i}` }],
    (i: number) => [3, { url: `/files/${i}_640x480.png`, width: 640, height: 480, size: 1 }],
    (i: number) => [6, { name: `文件 ${i}.pdf`, size: 1000 + i }],
    (i: number) => [1, { content: `一段较长的消息 ${i}，`.repeat(6) }],
    (i: number) => [1000, { content: `系统消息 ${i}` }],
    (i: number) => [
      1102,
      { owner_id: PEER, owner_name: '同事', members: [{ user_id: 9, nickname: `新人 ${i}` }] },
    ],
    (i: number) => [
      12,
      {
        items: [
          { type: 1, content: `图文 ${i}` },
          { type: 3, content: `/files/${i}_300x200.png` },
        ],
      },
    ],
  ] as const
  return Array.from({ length: total }, (_, i) => {
    const [msg_type, extra] = bodies[i % bodies.length]!(i + 1) as [number, object]
    const own = i % 3 === 1
    return {
      msg_id: `m${i + 1}`,
      msg_type,
      from_id: msg_type >= 1000 ? 0 : own ? SELF_UID : PEER,
      nickname: own ? '我' : `同事 ${PEER}`,
      avatar: '',
      send_time: minutesAgo(now, total - i),
      is_revoked: i % 97 === 0 ? 1 : 0,
      extra: JSON.stringify(extra),
      quote: i % 13 === 0 ? JSON.stringify({ quote_id: `m${i}`, content: '被回复的消息' }) : '{}',
    }
  })
}

/** The message view over a service that holds the whole history and pages it by 30, as ours does. */
async function openPage(page: Page, total: number) {
  await serveTalk(page, { sessions: manySessions(20), messages: mixedHistory(total) })
  await page.route('**/files/**', (route) => route.fulfill({ status: 404, body: '' }))
  await page.goto('/message')
  await page.locator('.talk-item').first().waitFor()
}

async function measure(page: Page, total: number) {
  await openPage(page, total)
  // From the click to the frame in which the newest message is drawn.
  await page.evaluate(() =>
    document.addEventListener(
      'click',
      () => ((window as unknown as { __clicked: number }).__clicked = performance.now()),
      { capture: true, once: true },
    ),
  )
  await page
    .locator('.talk-item')
    .filter({ has: page.locator('.talk-item__name', { hasText: /^\s*同事 1\s*$/ }) })
    .click()
  const switchMs = await page.evaluate(async (last) => {
    await new Promise<void>((done) => {
      const check = () =>
        document.querySelector(`[data-msg-id="${last}"]`) ? done() : requestAnimationFrame(check)
      check()
    })
    return performance.now() - (window as unknown as { __clicked: number }).__clicked
  }, `m${total}`)
  const rowsMounted = await page.locator('.message-row').count()

  // Back through 2,000 messages (the whole of a shorter one), a step of 600 px a frame, as a fast wheel or a dragged bar does;
  // older pages load on the way whenever the top is reached.
  const scroll = await traceMainThread(page, async () => {
    await page.evaluate(
      async ({ target, total }) => {
        const scroller = document.querySelector<HTMLElement>('.message-list .chat-plus__scroller')!
        const passed = () => {
          const first = document.querySelector('.message-row')?.getAttribute('data-msg-id')
          return total - Number(first?.slice(1) ?? total)
        }
        const deadline = performance.now() + 120_000
        while (passed() < target) {
          if (performance.now() > deadline) throw new Error(`stuck after ${passed()} messages`)
          scroller.scrollTop -= 600
          await new Promise(requestAnimationFrame)
        }
      },
      { target: Math.min(2000, total - 1), total },
    )
  })
  const rowsAfterScroll = await page.locator('.message-row').count()
  return { switchMs, rowsMounted, rowsAfterScroll, ...scroll }
}

const round = (n: number) => Math.round(n * 10) / 10

test('a conversation of 100,000 messages', async ({ browser }) => {
  const run = async (total: number) => {
    const context = await browser.newContext({ viewport: { width: 1200, height: 800 } })
    const figures = await measure(await context.newPage(), total)
    await context.close()
    return figures
  }
  const small = await run(1_000)
  const large = await run(100_000)
  console.log(
    `\nlong conversation: ${'1000 msgs'.padStart(16)} ${'100000 msgs'.padStart(12)}   ratio`,
  )
  for (const key of Object.keys(large) as (keyof typeof large)[]) {
    const ratio = small[key] ? round(large[key] / small[key]) : '-'
    console.log(
      `  ${key.padEnd(22)} ${String(round(small[key])).padStart(10)} ${String(round(large[key])).padStart(12)} ${String(ratio).padStart(7)}`,
    )
  }
  console.log(
    `\nload average ${loadavg()
      .map((value) => value.toFixed(1))
      .join(' ')}`,
  )
})
