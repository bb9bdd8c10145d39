// Finding an old message and going to it, against the real service: the session column offers the
// history search, a result opens its conversation at the message, pointed out among its
// neighbours, and the list pages forward to the newest, where what came meanwhile and what comes
// next are in order. And the quick switcher, found by pinyin initials.
import { expect, test, type Browser, type Page } from '@playwright/test'
import { signInToken, useReferenceService } from './reference-service'
import { ServiceApi } from './service-api'
import { DEMO, messageRow, openAs, row, shoot } from './signed-in'

const service = useReferenceService()

/** Found once in the whole demo data: the message searched for. */
const FOUND = '蓝鲸计划的评审改到周四下午'
const AFTER = 60

const say = (from: ServiceApi, to: number, text: string) =>
  from.call('/api/v1/message/send', {
    talk_mode: 1,
    to_from_id: to,
    type: 'text',
    body: { content: text, text, mentions: [] },
  })

/** Signed in as 李明, the page following the system's light or dark scheme. */
const openAsLi = (browser: Browser) =>
  openAs(browser, service.baseUrl, DEMO.liMing, {
    prepare: (context) =>
      context.addInitScript(() =>
        localStorage.setItem('IM_THEMEMODE', JSON.stringify({ value: 'auto', expire: null })),
      ),
  })

/** Wheels the message list down until `text` is on screen (newer pages load on the way). */
async function scrollDownTo(page: Page, text: string) {
  const list = page.locator('.chat-plus__scroller')
  await list.hover()
  await expect(async () => {
    await page.mouse.wheel(0, 4000)
    await expect(messageRow(page, text)).toBeInViewport({ timeout: 500 })
  }).toPass({ timeout: 30_000 })
}

let wang: ServiceApi
let liUid = 0

// 王芳 writes the message to find to 李明, and more than two pages after it.
test.beforeAll(async () => {
  test.setTimeout(120_000)
  wang = new ServiceApi(service.baseUrl, await signInToken(service.baseUrl, DEMO.wangFang))
  liUid = await new ServiceApi(
    service.baseUrl,
    await signInToken(service.baseUrl, DEMO.liMing),
  ).uid()
  await say(wang, liUid, FOUND)
  for (let i = 1; i <= AFTER; i++) await say(wang, liUid, `后来的第 ${i} 条`)
})

test('a found message opens in context, then the list pages on to the newest and stays live', async ({
  browser,
}) => {
  test.setTimeout(180_000)

  const page = await openAsLi(browser)
  await page.getByPlaceholder('搜索好友 / 群聊').fill('蓝鲸')
  await page.getByRole('button', { name: /搜索聊天记录/ }).click()
  const panel = page.locator('.message-search')
  const hit = panel.locator('.message-search__hit', { hasText: '评审改到' })
  await expect(hit).toBeVisible()
  // The match is marked by an element of its own around the text, nothing else.
  await expect(hit.locator('mark')).toHaveText(['蓝鲸'])
  await expect(panel.locator('.message-search__talk-name')).toHaveText(['王芳'])
  await shoot(page, 'search-panel')

  await hit.click()
  await expect(panel).toHaveCount(0)
  await expect(page.locator('.chat-header__name')).toHaveText('王芳')
  const found = messageRow(page, FOUND)
  await expect(found).toBeInViewport()
  await expect(page.locator('.chat-plus__row--focus')).toContainText(FOUND)
  // Its neighbours are there; the newest are not yet, and the way back to them is offered.
  await expect(messageRow(page, '后来的第 1 条')).toBeVisible()
  await expect(messageRow(page, `后来的第 ${AFTER} 条`)).toHaveCount(0)
  await expect(page.getByRole('button', { name: '回到底部' })).toHaveClass(/--shown/)
  await shoot(page, 'found-in-context')

  // Said while the list stops short of the newest: held back, not put after older messages.
  await page.getByPlaceholder('搜索好友 / 群聊').fill('')
  const records = page.locator('.message-list')
  const held = await records.getAttribute('data-records')
  await say(wang, liUid, '途中到达的消息')
  await expect(row(page, '王芳').locator('.talk-item__summary')).toHaveText('途中到达的消息')
  await expect(records).toHaveAttribute('data-records', held!)

  await scrollDownTo(page, '途中到达的消息')
  const last = messageRow(page, `后来的第 ${AFTER} 条`)
  const arrived = messageRow(page, '途中到达的消息')
  const top = async (row: typeof last) => (await row.boundingBox())!.y
  expect(await top(arrived)).toBeGreaterThan(await top(last))
  await expect(arrived).toHaveCount(1)

  // At the newest, the list is live again: the next message shows as it comes.
  await say(wang, liUid, '到底以后的新消息')
  await expect(messageRow(page, '到底以后的新消息')).toBeInViewport()
  await expect(page.locator('.message-list__load-newer')).toBeHidden()
})

test('the way back from a found message, and the search of the open conversation', async ({
  browser,
}) => {
  const page = await openAsLi(browser)
  await page.locator('.talk-item', { hasText: '王芳' }).click()
  await page.keyboard.press('Control+f')
  const panel = page.locator('.message-search')
  await expect(panel.locator('.search-filters__fields')).toContainText('王芳')
  await page.getByRole('textbox', { name: '搜索聊天记录' }).fill('蓝鲸')
  await panel.locator('.message-search__hit').first().click()
  await expect(page.locator('.chat-plus__row--focus')).toContainText('蓝鲸')

  await page.getByRole('button', { name: '回到底部' }).click()
  await expect(messageRow(page, `后来的第 ${AFTER} 条`)).toBeInViewport()
  await expect(page.getByRole('button', { name: '回到底部' })).not.toHaveClass(/--shown/)

  // Nothing found says so.
  await page.keyboard.press('Control+f')
  await page.getByRole('textbox', { name: '搜索聊天记录' }).fill('没有这样的词语')
  await expect(panel.getByText('没有找到相关聊天记录')).toBeVisible()
})

test('the quick switcher finds by pinyin initials, opens a friend anew and a colleague by card', async ({
  browser,
}) => {
  // 李明 took 张伟's conversation off his list: the switcher still finds him, as a friend.
  const li = new ServiceApi(service.baseUrl, await signInToken(service.baseUrl, DEMO.liMing))
  const zhang = new ServiceApi(service.baseUrl, await signInToken(service.baseUrl, DEMO.zhangWei))
  await li.call('/api/v1/talk/session-delete', { talk_mode: 1, to_from_id: await zhang.uid() })

  const page = await openAsLi(browser)
  await expect(page.locator('.talk-item__name', { hasText: '张伟' })).toHaveCount(0)
  await page.keyboard.press('Control+k')
  const field = page.getByRole('combobox', { name: '快速切换' })
  await expect(field).toBeFocused()
  await field.pressSequentially('zw')
  const first = page.locator('.quick-switcher__row').first()
  await expect(first).toContainText('张伟')
  await expect(first).toContainText('好友')
  await expect(first).toHaveAttribute('aria-selected', 'true')
  await shoot(page, 'quick-switcher')
  await field.press('Enter')
  await expect(page.locator('.quick-switcher')).toHaveCount(0)
  await expect(page.locator('.chat-header__name')).toHaveText('张伟')
  await expect(page.locator('.talk-item__name', { hasText: '张伟' })).toHaveCount(1)

  // Down moves to the next one; a colleague who is no friend opens as a card.
  await page.keyboard.press('Control+k')
  await field.pressSequentially('yangz')
  const colleague = page.locator('.quick-switcher__row', { hasText: '杨子涵' })
  await expect(colleague).toContainText('同事')
  const rows = page.locator('.quick-switcher__row')
  const at = (await rows.allTextContents()).findIndex((text) => text.includes('杨子涵'))
  for (let i = 0; i < at; i++) await field.press('ArrowDown')
  await expect(colleague).toHaveAttribute('aria-selected', 'true')
  await field.press('Enter')
  await expect(page.locator('.user-card__name')).toContainText('杨子涵')
})
