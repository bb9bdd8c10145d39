import { expect, test, type Page } from '@playwright/test'
import {
  CLEAN,
  PAYLOADS,
  fillInjectionStore,
  injectionTrapReport,
  injectorAvailable,
  installInjectionTrap,
  type InjectedConversation,
} from './injection-store'
import { signInToken, useReferenceService } from './reference-service'
import { DEMO, openAs, row } from './signed-in'

// Every payload of the corpus, sent the way users send and written straight into storage past the
// service's escaping, is drawn by every message view: none may run, and where a view shows text,
// the payload must be there as the text it was.
const service = useReferenceService()

// Carriers whose payload a view shows as plain text, so it must appear verbatim.
const SHOWN_AS_TEXT = new Set([
  'code',
  'code-lang',
  'file',
  'forward',
  'notice',
  'system',
  'event',
  'quote',
])

// The page's parser turns CR LF into LF and drops NUL; text nodes keep everything else.
const normalise = (text: string) => text.replace(/\r\n?/g, '\n').replace(/\0/g, '')

/**
 * What the trap saw, less the pictures and media the policy kept from loading from other hosts:
 * a blocked load is the policy at work, not a payload running.
 */
async function trapReport(page: Page) {
  const report = await injectionTrapReport(page)
  return {
    ...report,
    violations: report.violations.filter((line) => !/^(img-src|media-src) https?:\/\//.test(line)),
  }
}

/** Elements and attributes that would make a message live; none may be inside the list. */
async function liveMarkup(page: Page): Promise<string[]> {
  return page.locator('.message-list').evaluate((list) => {
    const found: string[] = []
    const banned =
      'script,iframe,object,embed,frame,math,form,input,button[formaction],base,meta,link,style,foreignObject,template'
    for (const element of list.querySelectorAll(banned)) found.push(element.outerHTML.slice(0, 120))
    for (const element of list.querySelectorAll('*')) {
      for (const attribute of element.attributes) {
        const name = attribute.name.toLowerCase()
        // Browsers ignore blanks and control characters inside a scheme: so does this check.
        // eslint-disable-next-line no-control-regex
        const value = attribute.value.replace(/[\s\0-\x1f]/g, '').toLowerCase()
        if (name.startsWith('on')) found.push(`${element.tagName} ${name}`)
        if (
          (name === 'href' || name === 'xlink:href' || name === 'action') &&
          /^(javascript|data|vbscript):/.test(value)
        )
          found.push(`${element.tagName} ${name}=${value.slice(0, 60)}`)
      }
    }
    return found
  })
}

/**
 * Pages back to the first message, then walks down, collecting on the way every row's text and,
 * separately, the text of each text message's bubble.
 */
async function readWholeConversation(page: Page): Promise<{ all: string; texts: string[] }> {
  const scroller = page.locator('.chat-plus__scroller')
  const line = page.locator('.message-list__load-more')
  // Away from the top and back, so that the line comes into view again even after a failed page.
  await expect(async () => {
    await scroller.evaluate(async (element) => {
      element.scrollTop = element.clientHeight
      await new Promise(requestAnimationFrame)
      element.scrollTop = 0
    })
    await expect(line).toHaveText('― 没有更多消息 ―', { timeout: 2000 })
  }).toPass({ timeout: 240_000 })
  const rowsSeen = new Map<string, [string, string | null]>()
  const problems: string[] = []
  await scroller.evaluate((element) => (element.scrollTop = 0))
  for (let step = 0; step < 2000; step++) {
    // two frames: the rows of the new position are drawn and measured
    await page.evaluate(
      () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))),
    )
    const rows = await page
      .locator('.message-row')
      .evaluateAll((all) =>
        all.map(
          (r) =>
            [
              r.getAttribute('data-msg-id') ?? '',
              r.textContent ?? '',
              r.querySelector('.text-message')?.textContent ?? null,
            ] as const,
        ),
      )
    for (const [id, text, bubble] of rows) rowsSeen.set(id, [text, bubble])
    problems.push(...(await liveMarkup(page)))
    const done = await scroller.evaluate((element) => {
      const end = element.scrollTop + element.clientHeight >= element.scrollHeight - 2
      element.scrollTop += element.clientHeight * 0.8
      return end
    })
    if (done) break
  }
  expect(problems).toEqual([])
  const seen = [...rowsSeen.values()]
  return {
    all: normalise(seen.map(([text]) => text).join('\n')),
    texts: seen.flatMap(([, bubble]) => (bubble === null ? [] : [normalise(bubble)])),
  }
}

test('payloads sent as messages are shown as the text they were and never run', async ({
  browser,
}) => {
  test.setTimeout(1_200_000)
  const wang = await signInToken(service.baseUrl, DEMO.wangFang)
  const page = await openAs(browser, service.baseUrl, DEMO.liMing)
  await installInjectionTrap(page.context())
  const sessions = await fetch(`${service.baseUrl}/api/v1/talk/session-list`, {
    method: 'POST',
    headers: { Authorization: `Bearer ${wang}`, 'Content-Type': 'application/json' },
    body: '{}',
  }).then((reply) => reply.json() as Promise<{ items: { name: string; to_from_id: number }[] }>)
  const liId = sessions.items.find((s) => s.name === '李明')?.to_from_id
  // The service trims texts and refuses blank ones and texts over the composer's limit, as the
  // composer would; code is kept as it is.
  const trimmed = (payload: string) => payload.replace(/^[ \t\r\n]+|[ \t\r\n]+$/g, '')
  const sendable = (payload: string) =>
    trimmed(payload) !== '' && [...trimmed(payload)].length <= 1024
  const refused: string[] = []
  for (const payload of PAYLOADS) {
    const send = async (type: string, body: Record<string, unknown>) => {
      const reply = await fetch(`${service.baseUrl}/api/v1/message/send`, {
        method: 'POST',
        headers: { Authorization: `Bearer ${wang}`, 'Content-Type': 'application/json' },
        body: JSON.stringify({ type, talk_mode: 1, to_from_id: liId, body }),
      })
      if (!reply.ok) refused.push(`${type} ${payload.slice(0, 60)}`)
    }
    if (sendable(payload)) await send('text', { content: payload, text: payload, mentions: [] })
    if (trimmed(payload) !== '') await send('code', { code: payload, lang: 'html' })
  }
  expect(refused).toEqual([])
  await page.reload()
  await row(page, '王芳').click()
  const { all, texts } = await readWholeConversation(page)
  // every payload as code, and as a text bubble where it could be sent as text and holds no
  // [label](address) link, whose label alone is shown
  const codes = PAYLOADS.filter((payload) => trimmed(payload) !== '')
  expect(codes.filter((payload) => !all.includes(normalise(payload)))).toEqual([])
  const asText = new Set(texts)
  const plainTexts = PAYLOADS.filter(
    (payload) => sendable(payload) && !/\[[^\]\n]+\]\(https?:/i.test(payload),
  )
  expect(plainTexts.filter((payload) => !asText.has(normalise(trimmed(payload))))).toEqual([])
  expect(await trapReport(page)).toEqual(CLEAN)
  await page.context().close()
})

test('payloads written into storage run in no view and show as text where views show text', async ({
  browser,
}) => {
  test.skip(!injectorAvailable, 'the storage writer is not built')
  test.setTimeout(600_000)
  const layout = fillInjectionStore(service, {
    perCarrier: Number(process.env.QUORIL_INJECTION_PER_CARRIER ?? 40),
  })
  const page = await openAs(browser, service.baseUrl, DEMO.liMing)
  await installInjectionTrap(page.context())
  await page.reload()
  await expect(page.locator('.talk-item').first()).toBeVisible()

  const open = async (conversation: InjectedConversation) => {
    await page.getByPlaceholder('搜索好友 / 群聊').fill(conversation.name)
    await row(page, conversation.name).first().click()
    await page.getByPlaceholder('搜索好友 / 群聊').fill('')
  }
  for (const conversation of layout.conversations) {
    await open(conversation)
    const shown = (await readWholeConversation(page)).all
    if (SHOWN_AS_TEXT.has(conversation.carrier)) {
      const missing = conversation.payloads.filter(
        (index) => !shown.includes(normalise(PAYLOADS[index] ?? '')),
      )
      expect(missing, conversation.carrier).toEqual([])
    }
    expect(await trapReport(page), conversation.carrier).toEqual(CLEAN)
  }

  // group names and friends' remarks in the session list and the header
  const names = normalise((await page.locator('.talk-list').textContent()) ?? '')
  expect(names.length).toBeGreaterThan(0)
  expect(await trapReport(page)).toEqual(CLEAN)
  await page.context().close()
})
