// Every payload of the injection corpus sent the way users send it (the service's send path, as
// 王芳) and read by 李明: in texts, quotes, code and its language, file names of real uploads,
// group notices and group names. None may run, and every one the service took is shown as the
// text it stored.
import { expect, test, type Browser, type Page } from '@playwright/test'
import {
  CLEAN,
  PAYLOADS,
  injectionTrapReport,
  installInjectionTrap,
  liveMarkup,
} from './injection-store'
import { walkMessageList, type WalkedRow } from './message-walk'
import { signInToken, useReferenceService } from './reference-service'
import { ServiceApi, inBatches, type ApiReply } from './service-api'
import { DEMO, openAs, row } from './signed-in'

const service = useReferenceService()

const SEND = '/api/v1/message/send'
const NOTICE_GROUP = '注入·公告'
// Requests in flight at once: enough to keep the service busy, few enough to stay polite.
const WIDTH = 16
const TEXT_LIMIT = 1024
const GROUP_NAME_LIMIT = 30

// The service trims these around texts, names and notices.
const trimmed = (text: string) => text.replace(/^[ \t\r\n]+|[ \t\r\n]+$/g, '')
// The page's parser turns CR LF into LF and drops NUL; text nodes keep everything else.
const normalise = (text: string) => text.replace(/\r\n?/g, '\n').replace(/\0/g, '')
const chars = (text: string) => [...text].length
const tooLong = (limit: number) => (payload: string) =>
  trimmed(payload) === '' || chars(trimmed(payload)) > limit
// A [label](address) link is shown as its label alone.
const hasMarkdownLink = (text: string) => /\[[^\]\n]+\]\(https?:/i.test(text)

/** The stored message of a send reply. */
interface Stored {
  msg_id: string
  extra: Record<string, unknown>
  quote: Record<string, unknown>
}
const stored = (reply: ApiReply): Stored => ({
  msg_id: String(reply.body.msg_id),
  extra: JSON.parse(String(reply.body.extra || '{}')) as Record<string, unknown>,
  quote: JSON.parse(String(reply.body.quote || '{}')) as Record<string, unknown>,
})

/** Walks the open conversation, checking for live markup at every position. */
async function walk(page: Page): Promise<Map<string, WalkedRow>> {
  const problems: string[] = []
  const rows = await walkMessageList(page, { liveMarkupInto: problems })
  problems.push(...(await liveMarkup(page)))
  expect([...new Set(problems)]).toEqual([])
  return rows
}

/** Opens a conversation through the session list's search (the list is long by now). */
async function open(page: Page, name: string) {
  await page.getByPlaceholder('搜索好友 / 群聊').fill(name)
  await row(page, name).first().click()
  await expect(page.locator('.chat-header__name')).toHaveText(name)
}

const shownPart = (rows: Map<string, WalkedRow>, id: string, part: string) =>
  normalise(rows.get(id)?.parts[part] ?? '<not shown>')

// The three parts run side by side, each worker against its own service: the private conversation
// alone holds five messages per payload and is the longest walk of the suite.
test.describe.configure({ mode: 'parallel' })

async function signedIn() {
  const wang = new ServiceApi(service.baseUrl, await signInToken(service.baseUrl, DEMO.wangFang))
  const li = new ServiceApi(service.baseUrl, await signInToken(service.baseUrl, DEMO.liMing))
  return { wang, li, liId: await li.uid() }
}

const openAsLi = (browser: Browser) =>
  openAs(browser, service.baseUrl, DEMO.liMing, {
    viewport: { width: 1200, height: 2400 },
    prepare: installInjectionTrap,
  })

test('payloads as texts, quotes, code, code languages and file names run nowhere and show as the text they were', async ({
  browser,
}) => {
  // About a minute on an idle machine; a busy one takes twice as long.
  test.setTimeout(240_000)
  const { wang, liId } = await signedIn()
  const toLi = { talk_mode: 1, to_from_id: liId }
  const fileBytes = new TextEncoder().encode('quoril\n')

  // Each payload as a text, quoted, as code, as a code language and as the name of an uploaded
  // file.
  const sent = await inBatches(PAYLOADS, WIDTH, async (payload, index) => {
    const text = await wang.post(SEND, {
      type: 'text',
      ...toLi,
      body: { content: payload, text: payload, mentions: [] },
    })
    const quote =
      text.status === 200
        ? await wang.post(SEND, {
            type: 'text',
            ...toLi,
            quote_id: stored(text).msg_id,
            body: { content: `回复 ${index}`, text: `回复 ${index}`, mentions: [] },
          })
        : undefined
    const code = await wang.post(SEND, {
      type: 'code',
      ...toLi,
      body: { code: payload, lang: 'text' },
    })
    const lang = await wang.post(SEND, {
      type: 'code',
      ...toLi,
      body: { code: `语言 ${index}`, lang: payload },
    })
    const upload = await wang.upload(payload, fileBytes)
    const file =
      upload.status === 200
        ? await wang.post(SEND, {
            type: 'file',
            ...toLi,
            body: { upload_id: upload.body.upload_id },
          })
        : upload
    return { payload, text, quote, code, lang, file }
  })

  // What the service refuses it refuses as bad input, never by failing; and it refuses only what
  // is over its limits (for a code language, anything but a plain language key).
  const refusals = sent.flatMap(({ payload, text, code, lang, file }) =>
    [text, code, lang, file]
      .filter((r) => r.status !== 200 && r.status !== 400)
      .map((r) => `${r.status} for ${JSON.stringify(payload).slice(0, 60)}`),
  )
  expect(refusals).toEqual([])
  expect(sent.filter((s) => s.text.status !== 200).map((s) => s.payload)).toEqual(
    PAYLOADS.filter(tooLong(TEXT_LIMIT)),
  )

  // The private conversation, walked from its newest message to its first.
  const page = await openAsLi(browser)
  await page.goto(`${service.baseUrl}/message`)
  await open(page, '王芳')
  const rows = await walk(page)
  const wrong: string[] = []
  const check = (what: string, shown: string, expected: string, payload: string) => {
    if (shown !== normalise(expected))
      wrong.push(
        `${what} ${JSON.stringify(payload).slice(0, 50)}: ${JSON.stringify(shown).slice(0, 80)}`,
      )
  }
  for (const { payload, text, quote, code, lang, file } of sent) {
    if (text.status === 200 && !hasMarkdownLink(payload)) {
      const { msg_id, extra } = stored(text)
      check('text', shownPart(rows, msg_id, 'text'), String(extra.text), payload)
    }
    if (quote?.status === 200) {
      // The quote shows the start of the quoted text.
      const line = shownPart(rows, stored(quote).msg_id, 'quote')
      const quoted = normalise(String(stored(text).extra.text))
      if (!line.startsWith('回复：') || !quoted.startsWith(line.slice(3)) || line.length < 4)
        wrong.push(
          `quote ${JSON.stringify(payload).slice(0, 50)}: ${JSON.stringify(line).slice(0, 80)}`,
        )
    }
    if (code.status === 200) {
      const { msg_id, extra } = stored(code)
      check(
        'code',
        shownPart(rows, msg_id, 'code').replace(/\n$/, ''),
        String(extra.code).replace(/\n$/, ''),
        payload,
      )
    }
    if (lang.status === 200) {
      const { msg_id, extra } = stored(lang)
      check('lang', shownPart(rows, msg_id, 'lang'), String(extra.lang), payload)
    }
    if (file.status === 200) {
      const { msg_id, extra } = stored(file)
      check('file', shownPart(rows, msg_id, 'file'), String(extra.name), payload)
    }
  }
  expect(wrong).toEqual([])
  expect(await injectionTrapReport(page)).toEqual(CLEAN)
})

test('payloads as group notices run nowhere and show as the notices they were', async ({
  browser,
}) => {
  test.setTimeout(120_000)
  const { wang, liId } = await signedIn()
  // One notice message in the group per payload.
  const notices = Number(
    (await wang.call('/api/v1/group/create', { name: NOTICE_GROUP, user_ids: [liId] })).group_id,
  )
  const noticeReplies = await inBatches(PAYLOADS, WIDTH, (content) =>
    wang.post('/api/v1/group-notice/edit', { group_id: notices, content }),
  )
  expect(noticeReplies.filter((r) => r.status !== 200 && r.status !== 400)).toEqual([])

  const page = await openAsLi(browser)
  await page.goto(`${service.baseUrl}/message`)
  await open(page, NOTICE_GROUP)
  const shownNotices = new Set(
    [...(await walk(page)).values()].flatMap((r) =>
      r.parts.notice === undefined ? [] : [normalise(r.parts.notice)],
    ),
  )
  const accepted = PAYLOADS.filter((p, i) => noticeReplies[i]!.status === 200 && trimmed(p) !== '')
  expect(accepted.filter((p) => !shownNotices.has(normalise(trimmed(p))))).toEqual([])
  expect(await injectionTrapReport(page)).toEqual(CLEAN)
})

test('payloads as group names run nowhere and show as the names they were', async ({ browser }) => {
  test.setTimeout(120_000)
  const { wang, li, liId } = await signedIn()
  const groupReplies = await inBatches(PAYLOADS, WIDTH, (name) =>
    wang.post('/api/v1/group/create', { name, user_ids: [liId] }),
  )
  expect(PAYLOADS.filter((_, i) => groupReplies[i]!.status !== 200)).toEqual(
    PAYLOADS.filter(tooLong(GROUP_NAME_LIMIT)),
  )

  // Every group is drawn in the contacts' group list.
  const page = await openAsLi(browser)
  const names = PAYLOADS.filter((_, i) => groupReplies[i]!.status === 200).map(trimmed)
  await page.goto(`${service.baseUrl}/contact/group`)
  const groups = ((await li.call('/api/v1/group/list')).items as unknown[]).length
  expect(groups).toBeGreaterThan(names.length)
  await expect(page.locator('.group-card')).toHaveCount(groups, { timeout: 15_000 })
  const cards = new Set((await page.locator('.group-card__name').allTextContents()).map(normalise))
  expect(names.filter((name) => !cards.has(normalise(name)))).toEqual([])
  expect(await liveMarkup(page)).toEqual([])
  expect(await injectionTrapReport(page)).toEqual(CLEAN)
})
