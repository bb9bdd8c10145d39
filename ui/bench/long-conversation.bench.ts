// A conversation of 100,000 messages of mixed kinds, paged by 30 as the service pages it: the
// time from the click on its row to its newest message painted, for the first conversation opened,
// for a switch from another one (goal: under 100 ms) and for a switch back to one left a moment
// ago, the rows that exist in the page (goal: under 200), and the longest main-thread task while
// the view scrolls back through 2,000 of them (goal: none above 50 ms). A conversation of 1,000 is
// measured beside it. The service is played by route interception, whose replies take as long as
// the reference service's over loopback (a page of 30 alone or beside two other requests, the
// two measured in one browser), so the figures are not raised by the stand-in.
import { test, type Page } from '@playwright/test'
import { SELF_UID, manySessions, minutesAgo, serveTalk } from '../e2e/talk-routes'
import { atScales, printComparison, printLoadAndGoals } from './list-bench'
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

/**
 * Milliseconds from a click on the conversation's row to the frame that shows its newest message
 * painted: the header names it, the row of `lastId` is inside the list's view with the message
 * drawn in it, and the task after that frame has run (a frame's task runs its animation callbacks,
 * then paints). The page starts looking at the click itself, so the time the automation takes to
 * report the click is not in it.
 */
async function openTimed(page: Page, name: string, lastId: string) {
  await page.evaluate(
    ({ name, lastId }) => {
      const shown = () => {
        if (document.querySelector('.chat-header__name')?.textContent?.trim() !== name) return false
        const row = document.querySelector(`[data-msg-id="${lastId}"]`)
        const view = document.querySelector('.message-list .chat-plus__scroller')
        // The message itself, not only the row's frame: a kind's view may still be loading.
        const content = row?.querySelector('.message-row__bubble > *')
        if (!row || !view || !content?.getBoundingClientRect().height) return false
        const [box, frame] = [row.getBoundingClientRect(), view.getBoundingClientRect()]
        return box.top >= frame.top - 1 && box.bottom <= frame.bottom + 1
      }
      const page = window as unknown as { __drawnMs: Promise<number> }
      page.__drawnMs = new Promise((done) =>
        document.addEventListener(
          'click',
          () => {
            const clicked = performance.now()
            const check = () =>
              shown()
                ? setTimeout(() => done(performance.now() - clicked))
                : requestAnimationFrame(check)
            requestAnimationFrame(check)
          },
          { capture: true, once: true },
        ),
      )
    },
    { name, lastId },
  )
  await page
    .locator('.talk-item')
    .filter({ has: page.locator('.talk-item__name', { hasText: new RegExp(`^\\s*${name}\\s*$`) }) })
    .click()
  const ms = await page.evaluate(
    () => (window as unknown as { __drawnMs: Promise<number> }).__drawnMs,
  )
  // The opened list follows its growing rows for 400 ms (MessageList's jumpToBottom); the next
  // switch comes after that, as a reader's would.
  await page.waitForTimeout(500)
  return ms
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[values.length >> 1]!

// Private conversations of manySessions(20) shown by their names (no remark, not a group).
const COLD = ['同事 1', '同事 4', '同事 5', '同事 8', '同事 10']
const BACK = ['同事 8', '同事 5', '同事 4', '同事 1', '同事 2']

async function measure(page: Page, total: number) {
  await openPage(page, total)
  // The first conversation opened; then switches to others of the same length, each opened for
  // the first time; then back to ones left a moment ago. Medians of five, the load being shared.
  const openMs = await openTimed(page, '同事 2', `m${total}`)
  const switches: number[] = []
  for (const name of COLD) switches.push(await openTimed(page, name, `m${total}`))
  const backs: number[] = []
  for (const name of BACK) backs.push(await openTimed(page, name, `m${total}`))
  const [switchMs, switchBackMs] = [median(switches), median(backs)]
  const switchMaxMs = Math.max(...switches)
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
  return { openMs, switchMs, switchMaxMs, switchBackMs, rowsMounted, rowsAfterScroll, ...scroll }
}

test('a conversation of 100,000 messages', async ({ browser }) => {
  test.setTimeout(900_000)
  const [small, large] = await atScales(browser, measure, [1_000, 100_000])
  printComparison('long conversation', ['1000 msgs', '100000 msgs'], small, large)
  printLoadAndGoals('open and switch under 100 ms, under 200 rows, no main-thread task above 50 ms')
})
