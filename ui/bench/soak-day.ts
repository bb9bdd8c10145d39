// The working day both memory soaks replay: the other demo users write to demo user 1 in every
// conversation they share with him, in batches, while the user acts between batches; at the
// measuring points (after the first 1,000 messages, every 10,000, and at the end) the soak takes
// its figures.
import { signInToken } from '../e2e/reference-service'
import { inBatches, ServiceApi } from '../e2e/service-api'
import { DEMO } from '../e2e/signed-in'

export const TOTAL = Number(process.env.SOAK_MESSAGES ?? 50_000)
export const WARM_UP = 1_000
const BATCH = 250
/** Something the user does between batches: every batch switches, every 4th scrolls, ... */
export const SCROLL_EVERY = 4
export const RECONNECT_EVERY = 20
/** The service's socket limits for a day whose acknowledgements arrive within minutes. */
export const SOAK_SERVICE_ARGS = ['--ws-frame-rate', '5000', '--ws-queue-max', '8192']

interface Lane {
  api: ServiceApi
  talk_mode: number
  to_from_id: number
}

function text(talk_mode: number, to_from_id: number, content: string) {
  return { type: 'text', talk_mode, to_from_id, body: { content, text: content, mentions: [] } }
}

/** The conversations of demo user 1 that the other demo users can write to. */
async function lanes(baseUrl: string): Promise<Lane[]> {
  const senders = await Promise.all(
    [DEMO.wangFang, DEMO.zhangWei, DEMO.liuYang, DEMO.chenJing].map(
      async (mobile) => new ServiceApi(baseUrl, await signInToken(baseUrl, mobile)),
    ),
  )
  const mine = new ServiceApi(baseUrl, await signInToken(baseUrl, DEMO.liMing))
  const me = await mine.uid()
  const list = await mine.call('/api/v1/talk/session-list')
  const groups = ((list.items ?? []) as { talk_mode: number; to_from_id: number }[])
    .filter((item) => item.talk_mode === 2)
    .map((item) => item.to_from_id)
  const found: Lane[] = []
  for (const api of senders) {
    for (const [talk_mode, to_from_id] of [[1, me], ...groups.map((id) => [2, id])]) {
      const trial = await api.post('/api/v1/message/send', text(talk_mode!, to_from_id!, 'soak'))
      if (trial.status === 200) found.push({ api, talk_mode: talk_mode!, to_from_id: to_from_id! })
    }
  }
  return found
}

export interface SoakDay {
  /** What the user does after batch `batch` (counted from 1) has been sent. */
  act(batch: number): Promise<void>
  /** Takes the figures once `sent` messages have been sent and the last frames have landed. */
  measure(sent: number): Promise<void>
}

/** Sends the day's messages; answers the number of conversations they went to. */
export async function runSoakDay(baseUrl: string, day: SoakDay): Promise<number> {
  const ways = await lanes(baseUrl)
  let sent = 0
  for (let batch = 1; sent < TOTAL; batch++) {
    const size = Math.min(BATCH, TOTAL - sent)
    await inBatches(Array.from({ length: size }), 4, async (_, i) => {
      const lane = ways[(sent + i) % ways.length]!
      await lane.api.call(
        '/api/v1/message/send',
        text(lane.talk_mode, lane.to_from_id, `第 ${sent + i + 1} 条 soak message`),
      )
    })
    sent += size
    await day.act(batch)
    if (sent === WARM_UP || sent % 10_000 === 0 || sent === TOTAL) {
      await new Promise((resolve) => setTimeout(resolve, 2000))
      await day.measure(sent)
    }
  }
  return ways.length
}

export const round = (value: number) => Math.round(value * 10) / 10
