// The injection corpus written straight into storage, read through the conversation tools rather
// than the message list: merged forwards (their cards and the viewer that opens them), the
// history dialog and the conversation insight. None may run.
import { expect, test, type Locator, type Page } from '@playwright/test'
import {
  CLEAN,
  fillInjectionStore,
  injectionTrapReport,
  installInjectionTrap,
  liveMarkup,
  requireInjector,
  type InjectedConversation,
} from './injection-store'
import { walkMessageList } from './message-walk'
import { signInToken, useReferenceService } from './reference-service'
import { ServiceApi } from './service-api'
import { DEMO, openAs, row } from './signed-in'

const service = useReferenceService()

// As many as one merged forward may carry.
const PER_FORWARD = 100
const FORWARDS = '转发合集'

const dialog = (page: Page, title: string | RegExp) =>
  page.locator('.n-card').filter({ has: page.locator('.n-card-header__main', { hasText: title }) })

/** Scrolls a dialog's list to its end until it says there is nothing more, checking each page. */
async function readToTheEnd(page: Page, box: Locator, found: string[], what: string) {
  const list = box.locator('.chat-plus__scroller')
  await expect(box.locator('.message-row').first()).toBeVisible()
  await expect(async () => {
    found.push(...(await liveMarkup(page)).map((f) => `${what}: ${f}`))
    await list.evaluate((element) => (element.scrollTop = element.scrollHeight))
    await expect(box.getByText('― 没有更多消息 ―')).toBeVisible({ timeout: 1_000 })
  }).toPass({ timeout: 60_000 })
  found.push(...(await liveMarkup(page)).map((f) => `${what}: ${f}`))
}

async function searchAndOpen(page: Page, name: string) {
  await page.locator('.talk-list__header input').fill(name)
  await row(page, name).first().click()
  await expect(page.locator('.chat-header__name')).toHaveText(name)
}

test('no payload in storage runs in merged forwards, the history or the insight', async ({
  browser,
}) => {
  requireInjector()
  test.setTimeout(180_000)
  const layout = fillInjectionStore(service, { perCarrier: PER_FORWARD })
  const li = new ServiceApi(service.baseUrl, await signInToken(service.baseUrl, DEMO.liMing))
  // The stored remarks for 王芳 are payloads too: the forwards go to a group with a plain name.
  const target = Number(
    (await li.call('/api/v1/group/create', { name: FORWARDS, user_ids: [layout.peer_id] }))
      .group_id,
  )

  // Every carrier's messages, merged into one forward each.
  const forwarded: InjectedConversation[] = []
  for (const conversation of layout.conversations) {
    const { talk_mode, to_from_id } = conversation
    const page = await li.call('/api/v1/message/records', {
      talk_mode,
      to_from_id,
      cursor: 0,
      limit: PER_FORWARD,
    })
    const msg_ids = (page.items as { msg_id: string }[]).map((item) => item.msg_id)
    const reply = await li.post('/api/v1/message/send', {
      type: 'forward',
      talk_mode,
      to_from_id,
      body: { action: 2, msg_ids, user_ids: [], group_ids: [target] },
    })
    // Carriers of system lines alone have nothing a user may forward.
    if (reply.status === 400 && reply.body.message === '所选消息不支持转发') continue
    expect(reply.status, `${conversation.name}: ${JSON.stringify(reply.body)}`).toBe(200)
    forwarded.push(conversation)
  }
  expect(forwarded.map((c) => c.carrier)).toEqual(
    expect.arrayContaining(['text', 'code', 'file', 'mixed', 'forward', 'quote']),
  )

  const page = await openAs(browser, service.baseUrl, DEMO.liMing, {
    prepare: installInjectionTrap,
  })
  const found: string[] = []

  // The cards in the conversation, each with the viewer it opens, newest first. The list keeps
  // only the rows near the view: each card is opened as the walk draws it (a click event, so that
  // opening one does not scroll the list under the walk).
  await searchAndOpen(page, FORWARDS)
  const opened = new Set<string>()
  await walkMessageList(page, {
    atEachStep: async () => {
      found.push(...(await liveMarkup(page)).map((f) => `forward cards: ${f}`))
      const drawn = page.locator('.message-list .message-row').filter({
        has: page.locator('.forward-message'),
      })
      for (const id of await drawn.evaluateAll((rows) =>
        rows.map((row) => (row as HTMLElement).dataset.msgId ?? ''),
      )) {
        if (opened.has(id)) continue
        opened.add(id)
        await page
          .locator(`.message-list .message-row[data-msg-id="${id}"] .forward-message`)
          .dispatchEvent('click')
        const viewer = dialog(page, /^会话记录\(\d+\)$/)
        await expect(viewer.locator('.message-row').first()).toBeVisible()
        found.push(...(await liveMarkup(page)).map((f) => `viewer of ${id}: ${f}`))
        await page.keyboard.press('Escape')
        await expect(viewer).toHaveCount(0)
      }
    },
  })
  expect(opened.size).toBe(forwarded.length)

  // The history dialog over the text and file carriers, every kind, paged to the end.
  for (const carrier of ['text', 'file']) {
    const name = layout.conversations.find((c) => c.carrier === carrier)!.name
    await searchAndOpen(page, name)
    await page.locator('.composer-toolbar__item', { hasText: '历史记录' }).click()
    const history = dialog(page, '消息管理')
    await readToTheEnd(page, history, found, `history of ${carrier}`)
    await page.keyboard.press('Escape')
    await expect(history).toHaveCount(0)
  }

  // The insight summarises the text carrier's payloads and lists them as to-dos.
  await searchAndOpen(page, layout.conversations.find((c) => c.carrier === 'text')!.name)
  const analysed = page.waitForResponse((reply) => reply.url().endsWith('/api/v1/ai/talk-insight'))
  await page.getByRole('button', { name: 'AI 会话洞察' }).click()
  expect((await analysed).status()).toBe(200)
  const insight = dialog(page, 'AI 会话洞察')
  await expect(insight.locator('.talk-insight__block').first()).toBeVisible()
  found.push(...(await liveMarkup(page)).map((f) => `insight: ${f}`))

  expect(await injectionTrapReport(page)).toEqual(CLEAN)
  expect(found).toEqual([])
})
