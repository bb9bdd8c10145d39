// Walks the open conversation's virtualised message list from the newest message to the oldest.
// Only the rows near the view exist in the page, so whatever a spec wants to see of every message
// it has to collect on the way; older pages load as the top of the list comes into view.
import type { Page } from '@playwright/test'
import type { LiveMarkupScan } from './injection-store'

/** What one row showed, keyed by its message id. */
export interface WalkedRow {
  /** the whole row's text */
  text: string
  /** the text of each part a spec may check on its own (absent parts are missing) */
  parts: Record<string, string>
}

/** The parts read from every row: their selectors inside the row. */
const PARTS: Record<string, string> = {
  text: '.text-message',
  quote: '.message-row__quote',
  code: '.code-message__code',
  lang: '.code-message__lang',
  file: '.file-message__name',
  notice: '.group-notice-message__content',
  name: '.message-row__name',
}

export interface WalkOptions {
  /** Runs at each position of the list, after its rows are drawn (a spec's own checks). */
  atEachStep?: () => Promise<void>
  /**
   * Collects the live markup in the list at each position, in the same round trip as the rows
   * (the page needs the injection trap, which brings the scan).
   */
  liveMarkupInto?: string[]
  /** Gives up when the start of history has not come after this many steps. */
  maxSteps?: number
  /** How long one older page may take to arrive. */
  pageTimeoutMs?: number
}

/**
 * Walks from the newest message to the start of history and answers every row seen. Throws
 * when the start is not reached, so a walk that stopped early cannot pass for a whole one.
 */
export async function walkMessageList(
  page: Page,
  { atEachStep, liveMarkupInto, maxSteps = 2000, pageTimeoutMs = 10_000 }: WalkOptions = {},
): Promise<Map<string, WalkedRow>> {
  const seen = new Map<string, WalkedRow>()
  // From the end: the newest rows are drawn once the first page is in and the list is at its end.
  await page.waitForFunction(() => document.querySelector('.message-list .message-row') !== null)
  await page.evaluate(async () => {
    const scroller = document.querySelector<HTMLElement>('.message-list .chat-plus__scroller')!
    for (let tries = 0; tries < 3; tries++) {
      scroller.scrollTop = scroller.scrollHeight
      await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)))
    }
  })
  for (let step = 0; step < maxSteps; step++) {
    // One round trip a step: at the top, wait for the older page to arrive and take its place;
    // read the drawn rows; then move up by most of a screen. Rows are measured only once drawn,
    // and taller rows than expected would leave a gap between two positions: the move is
    // shortened until the topmost row read is still drawn.
    const { rows, atStart, live } = await page.evaluate(
      async ({ parts, pageTimeoutMs, scan }) => {
        const frame = () => new Promise((done) => requestAnimationFrame(() => done(undefined)))
        const drawn = () => new Promise((done) => requestAnimationFrame(() => done(frame())))
        const scroller = document.querySelector<HTMLElement>('.message-list .chat-plus__scroller')
        const line = document.querySelector('.message-list .message-list__load-more')
        if (!scroller || !line) throw new Error('no message list is open')
        const noMore = () => (line.textContent ?? '').includes('没有更多消息')
        const rowsNow = () => [...scroller.querySelectorAll<HTMLElement>('.message-row')]
        if (scroller.scrollTop <= 0) {
          const deadline = performance.now() + pageTimeoutMs
          while (!noMore() && scroller.scrollTop <= 0 && performance.now() < deadline) await frame()
          await drawn()
        }
        const shown = rowsNow()
        const rows = shown.map((row) => {
          const found: Record<string, string> = {}
          for (const [part, selector] of Object.entries(parts)) {
            const element = row.querySelector(selector)
            if (element) found[part] = element.textContent ?? ''
          }
          return [row.dataset.msgId ?? '', row.textContent ?? '', found] as const
        })
        const live = scan
          ? (window as unknown as { __liveMarkup: LiveMarkupScan }).__liveMarkup('.message-list')
          : []
        if (scroller.scrollTop <= 0) return { rows, atStart: noMore(), live }
        const top = shown[0]?.dataset.msgId
        scroller.scrollTop = Math.max(0, scroller.scrollTop - scroller.clientHeight * 0.8)
        await drawn()
        for (let tries = 0; tries < 10; tries++) {
          if (rowsNow().some((row) => row.dataset.msgId === top)) break
          scroller.scrollTop += scroller.clientHeight * 0.2
          await drawn()
        }
        return { rows, atStart: false, live }
      },
      { parts: PARTS, pageTimeoutMs, scan: liveMarkupInto !== undefined },
    )
    for (const [id, text, parts] of rows) seen.set(id, { text, parts })
    liveMarkupInto?.push(...live)
    await atEachStep?.()
    if (atStart) return seen
  }
  throw new Error(`the start of the conversation was not reached in ${maxSteps} steps`)
}
