import { expect, test, type Browser, type Locator, type Page } from '@playwright/test'
import { useReferenceService } from './reference-service'
import { DEMO, messageRow, openAs, row, shoot } from './signed-in'

const service = useReferenceService()

// A 1 by 1 PNG.
const PIXEL = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==',
  'base64',
)

const editor = (page: Page) => page.locator('.message-composer .ql-editor')
const dialog = (page: Page, title: string | RegExp) =>
  page.locator('.n-card').filter({ has: page.locator('.n-card-header__main', { hasText: title }) })

/** Signed in and following the system's colour scheme. */
const open = (browser: Browser, mobile: string) =>
  openAs(browser, service.baseUrl, mobile, {
    prepare: async (context) => {
      await context.addInitScript(() =>
        localStorage.setItem('IM_THEMEMODE', JSON.stringify({ value: 'auto', expire: null })),
      )
    },
  })

/** Presses beside the first row, outside any message, and releases beside the last. */
async function dragOver(page: Page, first: Locator, last: Locator) {
  const top = await first.boundingBox()
  const bottom = await last.boundingBox()
  if (!top || !bottom) throw new Error('rows not drawn')
  await page.mouse.move(top.x + 6, top.y + 4)
  await page.mouse.down()
  await page.mouse.move(top.x + 40, bottom.y + bottom.height / 2, { steps: 5 })
  await page.mouse.up()
}

test('three dragged messages are forwarded merged into a group and read there', async ({
  browser,
}) => {
  const li = await open(browser, DEMO.liMing)
  await row(li, '王芳').click()
  const lines = ['那个方案你看过了吗', '看过了，没问题', '好的，谢谢']
  await expect(messageRow(li, lines[2]!).last()).toBeVisible()

  // a press on a message's text is the text's, not a rectangle
  const text = messageRow(li, lines[0]!).last().locator('.message-row__bubble')
  const box = await text.boundingBox()
  await li.mouse.move(box!.x + 4, box!.y + 4)
  await li.mouse.down()
  await li.mouse.move(box!.x + 4, box!.y + 120, { steps: 4 })
  await li.mouse.up()
  await expect(li.locator('.multi-select-footer')).toHaveCount(0)

  await dragOver(li, messageRow(li, lines[0]!).last(), messageRow(li, lines[2]!).last())
  const bar = li.locator('.multi-select-footer')
  await expect(bar).toContainText('已选中：3 条消息')
  await expect(li.locator('.message-row--selected')).toHaveCount(3)
  await expect(li.locator('.message-composer')).toHaveCount(0)
  await shoot(li, 'selection-bar')

  // a click on a chosen row takes it out again, a second puts it back
  await messageRow(li, lines[1]!).last().click()
  await expect(bar).toContainText('已选中：2 条消息')
  await messageRow(li, lines[1]!).last().locator('.message-row__check').click()
  await expect(bar).toContainText('已选中：3 条消息')

  await bar.getByRole('button', { name: '合并转发' }).click()
  const picker = dialog(li, '选择目标')
  await expect(picker.locator('.contact-modal__row').first()).toBeVisible()
  await picker.getByText('群聊').click()
  await picker.locator('.contact-modal__row', { hasText: '周末羽毛球' }).click()
  await picker.getByPlaceholder('搜索').fill('王')
  await picker.getByText('好友').click()
  await expect(picker.locator('.contact-modal__row')).toHaveCount(1)
  await expect(picker).toContainText('已选择(1)')
  await shoot(li, 'forward-picker')
  const sent = li.waitForRequest((request) => request.url().endsWith('/api/v1/message/send'))
  await picker.getByRole('button', { name: '确定' }).click()
  const request = (await sent).postDataJSON()
  expect(request).toMatchObject({ type: 'forward', talk_mode: 1, body: { action: 2 } })
  expect(request.body.msg_ids).toHaveLength(3)
  expect(request.body).toMatchObject({ user_ids: [], group_ids: [expect.any(Number)] })
  await expect(bar).toHaveCount(0)
  await expect(li.locator('.message-composer')).toBeVisible()

  // 张伟 is not in the private conversation, yet reads what was forwarded to the group
  const zhang = await open(browser, DEMO.zhangWei)
  await row(zhang, '周末羽毛球').click()
  const card = zhang.locator('.forward-message').last()
  await expect(card).toContainText('转发：聊天会话记录 (3条)')
  await card.click()
  const viewer = dialog(zhang, '会话记录(3)')
  for (const line of lines)
    await expect(viewer.locator('.message-row', { hasText: line })).toBeVisible()
  await expect(viewer.locator('.message-row--own')).toHaveCount(0)
  await shoot(zhang, 'forward-viewer')
})

test('the history shows one kind of message at a time, pages and starts at a day', async ({
  browser,
}) => {
  const li = await open(browser, DEMO.liMing)
  await row(li, '王芳').click()
  await li.locator('.composer-toolbar__item', { hasText: '历史记录' }).click()
  let history = dialog(li, '消息管理')
  await expect(history.locator('.history-record__tab')).toHaveText([
    '全部',
    '图片',
    '音频',
    '视频',
    '文件',
    '会话',
    '代码',
    '位置',
  ])
  await li.keyboard.press('Escape')

  await row(li, '产品研发群').click()
  await li.locator('.composer-toolbar__item', { hasText: '历史记录' }).click()
  history = dialog(li, '消息管理')
  await expect(history.locator('.history-record__tab').last()).toHaveText('群投票')
  await expect(history.locator('.message-row').first()).toBeVisible()
  await history.locator('.history-record__tab', { hasText: '文件' }).click()
  const rows = history.locator('.message-row')
  await expect(rows.first().locator('.file-message')).toBeVisible()
  await expect(history.locator('.message-row:not(:has(.file-message))')).toHaveCount(0)
  await shoot(li, 'history-files')

  // nine files, one page: the list says there are no more
  await expect(history.getByText('― 没有更多消息 ―')).toBeVisible()
  await expect(history.locator('.file-message__name').first()).toHaveText(/^迭代计划-第\d周\.csv$/)

  // every kind: pages of thirty follow one another by the service's cursor as the reader scrolls
  const cursors: number[] = []
  li.on('request', (request) => {
    if (request.url().endsWith('/api/v1/message/history-records'))
      cursors.push(request.postDataJSON().cursor)
  })
  await history.locator('.history-record__tab', { hasText: '全部' }).click()
  await expect(history.locator('.message-row').first()).toBeVisible()
  const list = history.locator('.chat-plus__scroller')
  await expect(async () => {
    await list.evaluate((element) => (element.scrollTop = element.scrollHeight))
    expect(new Set(cursors).size).toBeGreaterThanOrEqual(3)
  }).toPass()
  expect(cursors[0]).toBe(0)
  await history.locator('.history-record__tab', { hasText: '文件' }).click()

  const dated = li.waitForRequest((request) =>
    request.url().endsWith('/api/v1/message/history-records'),
  )
  await history.getByRole('button', { name: '按日期查找' }).click()
  await li.locator('.n-date-panel-date:not(.n-date-panel-date--disabled)').last().click()
  expect((await dated).postDataJSON()).toMatchObject({
    msg_type: 6,
    cursor: 0,
    date: /^\d{4}-\d\d-\d\d$/,
  })
})

test('system and saved emoticons are sent; a picture is collected', async ({ browser }) => {
  test.setTimeout(60_000)
  const li = await open(browser, DEMO.liMing)
  await row(li, '刘洋').click()
  await li.locator('.composer-toolbar__item', { hasText: '表情符号' }).click()
  const panel = li.locator('.emoticon-panel')
  await expect(panel.locator('.emoticon-panel__emoji')).toHaveCount(83)
  await shoot(li, 'emoticons-system')
  await panel.locator('[data-code="[微笑]"]').click()
  await expect(panel).toBeHidden()
  // in the empty composer the picture takes the first line, leaving no blank one before it
  await expect(editor(li).locator('p').first().locator('img.ed-emoji')).toHaveAttribute(
    'alt',
    '[微笑]',
  )
  await li.keyboard.type('好')
  await li.keyboard.press('Enter')
  const own = li.locator('.message-row--own').last()
  await expect(own.locator('img.emoji')).toHaveAttribute('alt', '[微笑]')
  await expect(own.locator('img.emoji')).toHaveAttribute('src', /\/0\.gif$/)
  // the caret stood behind the picture: the word follows it
  expect(await own.locator('.text-message').innerHTML()).toMatch(/^<img class="emoji"[^>]*>好$/)

  // a picture the user sent is collected from the message menu
  await li
    .locator('input[data-chooser="picture"]')
    .setInputFiles({ name: 'dot.png', mimeType: 'image/png', buffer: PIXEL })
  await expect(editor(li).locator('img')).toHaveAttribute('src', /^http/)
  await li.keyboard.press('Enter')
  const picture = li.locator('.message-row--own').last()
  await expect(picture.locator('.image-message')).toBeVisible()
  await picture.locator('.message-row__bubble').click({ button: 'right' })
  await li.locator('.n-dropdown-option', { hasText: '收藏' }).click()
  await expect(li.getByText('收藏成功')).toBeVisible()

  await li.locator('.composer-toolbar__item', { hasText: '表情符号' }).click()
  await panel.getByRole('button', { name: '我的收藏' }).click()
  await expect(panel.locator('.emoticon-panel__header')).toHaveText('我的收藏')
  const tiles = panel.locator('.emoticon-panel__saved-item')
  await expect(tiles).toHaveCount(1)
  const collected = await tiles.first().getAttribute('data-emoticon-id')
  await panel
    .locator('input[data-chooser="emoticon"]')
    .setInputFiles({ name: 'mine.png', mimeType: 'image/png', buffer: PIXEL })
  await expect(tiles).toHaveCount(2)
  await expect(tiles.last()).toHaveAttribute('data-emoticon-id', collected!)
  await shoot(li, 'emoticons-saved')

  // choosing the upload sends it at once as a message of its own
  const sent = li.waitForRequest((request) => request.url().endsWith('/api/v1/message/send'))
  const uploaded = Number(await tiles.first().getAttribute('data-emoticon-id'))
  const lastOwn = li.locator('.message-row--own').last()
  const before = (await lastOwn.getAttribute('data-msg-id'))!
  await tiles.first().locator('img').click()
  await expect(panel).toBeHidden()
  expect((await sent).postDataJSON()).toMatchObject({
    type: 'emoticon',
    talk_mode: 1,
    body: { emoticon_id: uploaded },
  })
  await expect(lastOwn).not.toHaveAttribute('data-msg-id', before)
  await expect(lastOwn.locator('.image-message')).toBeVisible()

  await li.locator('.composer-toolbar__item', { hasText: '表情符号' }).click()
  await panel.getByRole('button', { name: '我的收藏' }).click()
  await tiles.first().hover()
  await tiles.first().getByRole('button', { name: '删除' }).click()
  await expect(tiles).toHaveCount(1)
  await expect(tiles.first()).toHaveAttribute('data-emoticon-id', collected!)
})

test('the insight of a conversation shows its summary and its to-dos', async ({ browser }) => {
  const li = await open(browser, DEMO.liMing)
  await row(li, '产品研发群').click()
  // The service reads the conversation before it answers: wait for its answer, then for what
  // the dialog makes of it.
  const analysed = li.waitForResponse((reply) => reply.url().endsWith('/api/v1/ai/talk-insight'))
  await li.getByRole('button', { name: 'AI 会话洞察' }).click()
  const insight = dialog(li, 'AI 会话洞察')
  await expect(insight).toContainText('基于最近消息生成，请核对后使用')
  expect((await analysed).status()).toBe(200)
  await expect(insight.locator('.talk-insight__block', { hasText: '会话摘要' })).toBeVisible()
  await expect(insight.locator('.talk-insight__block', { hasText: '待办与跟进' })).toBeVisible()
  await shoot(li, 'insight')
  const again = li.waitForResponse((reply) => reply.url().endsWith('/api/v1/ai/talk-insight'))
  await insight.getByRole('button', { name: '重新分析' }).click()
  const answer = await again
  expect(answer.request().postDataJSON()).toMatchObject({ talk_mode: 2, task: 'both' })
  expect(answer.status()).toBe(200)
  await expect(insight.locator('.talk-insight__block')).toHaveCount(2)
})
