// Three users in three browser contexts against the real service: a friendship made through the
// search by mobile number and an application, then a group run through its whole life, with what
// each member sees. Screenshots of the contacts views in both themes land in test-results/.
import { expect, test, type Page } from '@playwright/test'
import {
  CLEAN,
  fillInjectionStore,
  injectionTrapReport,
  installInjectionTrap,
  requireInjector,
} from './injection-store'
import { signInToken, useReferenceService } from './reference-service'
import { DEMO, messageRow, openAs, row, shoot } from './signed-in'

const service = useReferenceService()

const GROUP = '周末登山队'
const NOTICE = '集合时间：**周六 8:00**'

const editor = (page: Page) => page.locator('.message-composer .ql-editor')
const toast = (page: Page, text: string) =>
  expect(page.locator('.n-message').filter({ hasText: text }).last()).toBeVisible()
const dialogButton = (page: Page, text: string) =>
  page.locator('.n-dialog .n-button').filter({ hasText: text })

async function say(page: Page, text: string) {
  await editor(page).click()
  await page.keyboard.type(text)
  await page.keyboard.press('Enter')
}

async function followSystemTheme(page: Page) {
  await page.evaluate(() =>
    localStorage.setItem('IM_THEMEMODE', JSON.stringify({ value: 'auto', expire: null })),
  )
}

const friendRow = (page: Page, name: string) =>
  page.locator('.friend-row').filter({ has: page.locator('.contact-row__name', { hasText: name }) })

async function memberMenu(page: Page, name: string, entry: string) {
  await page.locator('.member-tab__item').filter({ hasText: name }).click({ button: 'right' })
  await page.locator('.n-dropdown-option').filter({ hasText: entry }).click()
  await dialogButton(page, '确定').click()
  await toast(page, '操作成功')
}

test('a friendship by mobile number and a group from creation to handover', async ({ browser }) => {
  test.setTimeout(300_000)
  const a = await openAs(browser, service.baseUrl, DEMO.liMing)
  const b = await openAs(browser, service.baseUrl, DEMO.wangFang)
  const c = await openAs(browser, service.baseUrl, DEMO.zhangWei)
  await followSystemTheme(a)
  await followSystemTheme(b)

  // The demo users start as friends: A ends that first, from the friend list.
  await a.goto(`${service.baseUrl}/contact/friend`)
  await expect(friendRow(a, '王芳')).toBeVisible()
  // Presence is asked for the friends in view: B and C are signed in, 陈静 is not.
  await expect(friendRow(a, '王芳').locator('.contact-row__dot--online')).toBeVisible()
  await expect(friendRow(a, '张伟').locator('.contact-row__dot--online')).toBeVisible()
  await expect(friendRow(a, '陈静').locator('.contact-row__dot')).toHaveAttribute('title', '离线')
  await shoot(a, 'contacts')
  await friendRow(a, '王芳').locator('.friend-view__more').hover()
  await a.locator('.n-dropdown-option').filter({ hasText: '删除好友' }).click()
  await dialogButton(a, '确定').click()
  await toast(a, '删除联系人成功')
  await expect(friendRow(a, '王芳')).toHaveCount(0)

  // A finds B by mobile number; a wrong number is told beside the field
  await a.locator('.friend-view__header .n-button').hover()
  await a.locator('.n-dropdown-option').filter({ hasText: '添加好友' }).click()
  const search = a.locator('.user-search')
  await search.getByPlaceholder('请输入手机号').fill('19999999999')
  await search.getByRole('button', { name: '查询手机号' }).click()
  await expect(search).toContainText('无法找到该用户，请检查搜索内容并重试!')
  await search.getByPlaceholder('请输入手机号').fill(DEMO.wangFang)
  await search.getByPlaceholder('请输入手机号').press('Enter')
  const card = a.locator('.user-card')
  await expect(card).toContainText('138 0000 0002')
  await expect(card).not.toContainText('备注')
  await shoot(a, 'user-card')
  await card.getByRole('button', { name: '添加好友' }).click()
  await card.getByPlaceholder('请填写备注信息').fill('我是李明，加个好友')
  await card.getByRole('button', { name: '确定' }).click()
  await toast(a, '申请发送成功')
  await card.locator('.user-card__close').click()

  // B is told at once, the contacts entry of the rail gets its dot; B accepts from the page
  const notice = b.locator('.n-notification').filter({ hasText: '好友申请通知' })
  await expect(notice).toContainText('我是李明，加个好友')
  await expect(notice).toContainText('申请人: 李明')
  await expect(
    b.locator('.menu-rail__item', { hasText: '通讯录' }).locator('.menu-rail__dot'),
  ).toBeVisible()
  await b.goto(`${service.baseUrl}/contact/friend/apply`)
  const application = b.locator('.apply-item').filter({ hasText: '李明' })
  await expect(application).toContainText('留言: 我是李明，加个好友')
  await shoot(b, 'applications')
  await application.getByRole('button', { name: '同意' }).click()
  await toast(b, '已同意')
  await expect(b.locator('.apply-item')).toHaveCount(0)
  await expect(b.getByText('暂无好友通知')).toBeVisible()

  // Friends again: both open the conversation from the friend list and write at the same time
  for (const [page, peer] of [
    [a, '王芳'],
    [b, '李明'],
  ] as const) {
    await page.goto(`${service.baseUrl}/contact/friend`)
    await friendRow(page, peer).getByRole('button', { name: '发消息' }).click()
    await expect(page).toHaveURL(/\/message/)
  }
  await Promise.all([say(a, '重新成为好友啦'), say(b, '你好呀李明')])
  for (const page of [a, b]) {
    await expect(messageRow(page, '重新成为好友啦')).toBeVisible()
    await expect(messageRow(page, '你好呀李明')).toBeVisible()
  }

  // A creates a group with B and C
  await a.goto(`${service.baseUrl}/contact/group`)
  await a.locator('.group-view__header .n-button').click()
  const launch = a.locator('.group-launch')
  await launch.getByPlaceholder('请填写群名称(必填)').fill(`  ${GROUP}  `)
  for (const name of ['王芳', '张伟']) {
    await launch.locator('.n-transfer-list-item').filter({ hasText: name }).first().click()
  }
  await launch.getByRole('button', { name: '提交' }).click()
  await toast(a, '创建成功')
  await expect(a.locator('.group-card').filter({ hasText: GROUP })).toBeVisible()
  await a.locator('.group-card').filter({ hasText: GROUP }).click()
  await expect(a.locator('.group-panel')).toContainText('3人')
  await shoot(a, 'group-panel')

  // The notice, written in the management dialog, is read by B beside the conversation
  await a.locator('.group-panel').getByRole('button', { name: '群聊管理' }).click()
  const admin = a.locator('.group-admin')
  await admin.locator('.n-tabs-tab').filter({ hasText: '群公告' }).click()
  await admin.locator('.md-editor__area').fill(NOTICE)
  await admin.locator('.md-editor__tool[title="保存"]').click()
  await toast(a, '已保存')
  await admin.locator('.n-tabs-tab').filter({ hasText: '群设置' }).click()
  await shoot(a, 'group-admin')

  // Muting everyone: B may not speak any more
  await admin
    .locator('.config-tab__row')
    .filter({ hasText: '全员禁言' })
    .locator('.n-switch')
    .click()
  await expect(
    admin.locator('.config-tab__row').filter({ hasText: '全员禁言' }).locator('.n-switch'),
  ).toHaveClass(/n-switch--active/)
  await b.goto(`${service.baseUrl}/message`)
  await row(b, GROUP).click()
  await expect(b.getByText('全员禁言中')).toBeVisible()
  await expect(b.locator('.message-composer')).toHaveCount(0)
  await b.locator('.group-tools [title="群公告"]').click()
  await expect(b.locator('.n-drawer').locator('strong')).toHaveText('周六 8:00')
  await b.keyboard.press('Escape')

  // A makes B an administrator, then hands the group over to B
  await admin.locator('.n-tabs-tab').filter({ hasText: '群成员' }).click()
  await memberMenu(a, '王芳', '管理权限(分配)')
  await expect(admin.locator('.member-tab__item').filter({ hasText: '王芳' })).toContainText(
    '管理员',
  )
  await memberMenu(a, '王芳', '转让群主')
  await expect(admin.locator('.member-tab__item').filter({ hasText: '王芳' })).toContainText('群主')

  // C leaves from the panel
  await c.goto(`${service.baseUrl}/contact/group`)
  await c.locator('.group-card').filter({ hasText: GROUP }).click()
  await c.locator('.group-panel').getByRole('button', { name: '退出群聊' }).click()
  await c.locator('.n-popconfirm').getByRole('button', { name: '确定' }).click()
  await toast(c, '已退出群聊')

  // Every member's conversation carries the system lines of what happened
  for (const page of [a, b]) {
    await page.goto(`${service.baseUrl}/message`)
    await row(page, GROUP).click()
    await expect(page.locator('.message-row--system').filter({ hasText: '张伟' })).not.toHaveCount(
      0,
    )
    await expect(page.locator('.message-row--system')).not.toHaveCount(0)
  }
})

test('no payload in group names, notices or member names runs in the group views', async ({
  browser,
}) => {
  requireInjector()
  test.setTimeout(180_000)
  const layout = fillInjectionStore(service, { perCarrier: 20 })
  const context = await browser.newContext({ viewport: { width: 1200, height: 800 } })
  await installInjectionTrap(context)
  const token = await signInToken(service.baseUrl)
  await context.addInitScript((value) => {
    const entry = { value, expire: Date.now() + 3600_000 }
    window.localStorage.setItem('IM_AUTH_TOKEN', JSON.stringify(entry))
  }, token)
  const page = await context.newPage()
  await page.goto(`${service.baseUrl}/message`)
  const search = page.locator('.talk-list__header input')
  for (const conversation of layout.conversations.filter((c) => c.talk_mode === 2).slice(0, 4)) {
    await search.fill(conversation.name)
    await page
      .locator('.talk-item')
      .filter({ has: page.getByText(conversation.name, { exact: true }) })
      .first()
      .click()
    await page.locator('.group-tools [title="群公告"]').click()
    await expect(page.locator('.n-drawer')).toBeVisible()
    await page.keyboard.press('Escape')
    await page.locator('.group-tools [title="群详情"]').click()
    await expect(page.locator('.group-panel__member').nth(1)).toBeVisible()
    await page.keyboard.press('Escape')
    await page.locator('.group-tools [title="群成员"]').click()
    await expect(page.locator('.group-member__item').first()).toBeVisible()
    await page.locator('.group-tools [title="群成员"]').click()
  }
  expect(await injectionTrapReport(page)).toEqual(CLEAN)
})
