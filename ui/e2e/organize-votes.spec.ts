// The organization directory, public groups and group votes against the real service, with
// several demo accounts in their own browser contexts. Screenshots of each view in both themes
// land in test-results/.
import { expect, test, type Browser, type Page } from '@playwright/test'
import { signInToken, useReferenceService } from './reference-service'
import { DEMO, messageRow, openAs, row, shoot } from './signed-in'

const service = useReferenceService()

/** A colleague of the demo users who is nobody's friend (placed by the demo seed). */
const STAFF = { mobile: '13700000001', name: '杨子涵' }
const GROUP = '产品研发群'

const toast = (page: Page, text: string) =>
  expect(page.locator('.n-message').filter({ hasText: text }).last()).toBeVisible()

/** The page follows the system's colour scheme from its next load on, so `shoot` can switch it. */
async function followSystemTheme(page: Page) {
  await page.evaluate(() =>
    localStorage.setItem('IM_THEMEMODE', JSON.stringify({ value: 'auto', expire: null })),
  )
}

/** A staff member has no conversation yet, so the page opens where the test needs it. */
async function openStaffAt(browser: Browser, path: string): Promise<Page> {
  const token = await signInToken(service.baseUrl, STAFF.mobile)
  const context = await browser.newContext({ viewport: { width: 1200, height: 800 } })
  await context.addInitScript((value) => {
    const entry = { value, expire: Date.now() + 3600_000 }
    window.localStorage.setItem('IM_AUTH_TOKEN', JSON.stringify(entry))
  }, token)
  const page = await context.newPage()
  await page.goto(`${service.baseUrl}${path}`)
  return page
}

const memberRow = (page: Page, name: string) =>
  page.locator('.organize-row').filter({ hasText: name })

async function say(page: Page, text: string) {
  await page.locator('.message-composer .ql-editor').click()
  await page.keyboard.type(text)
  await page.keyboard.press('Enter')
}

test('departments are browsed and a colleague who is no friend is messaged', async ({
  browser,
}) => {
  test.setTimeout(300_000)
  const me = await openAs(browser, service.baseUrl, DEMO.liMing)
  await followSystemTheme(me)
  await me.goto(`${service.baseUrl}/contact/friend`)
  await me.locator('.contact-layout__entry', { hasText: '企业组织' }).click()
  await expect(me).toHaveURL(/\/contact\/organize$/)
  await expect(me.locator('.organize-view__path')).toContainText('企业成员')
  await expect(me.locator('.organize-row').first()).toBeVisible()
  // The menu entry navigated in place; no second window of the application was opened.
  expect(me.context().pages()).toHaveLength(1)

  // A department shows its own members and those below it; its names head the list.
  await me.locator('.n-tree-node').filter({ hasText: '后端组' }).click()
  await expect(me.locator('.organize-view__path')).toContainText('研发中心/后端组')
  await expect(memberRow(me, '张伟')).toContainText('组长')
  await expect(memberRow(me, '刘洋')).toHaveCount(0)
  await me.locator('.n-tree-node').filter({ hasText: '研发中心' }).first().click()
  await expect(memberRow(me, '刘洋')).toBeVisible()
  await me.locator('.organize-view__search input').fill('刘')
  await expect(me.locator('.organize-row')).toHaveCount(1)
  await me.locator('.organize-view__search input').fill('')
  await shoot(me, 'organize')

  // Not to oneself; to a colleague, whom the user card shows too.
  await memberRow(me, '李明').getByRole('button', { name: '发消息' }).click()
  await toast(me, '禁止给自己发送消息!')
  await expect(me).toHaveURL(/\/contact\/organize$/)
  await me.locator('.n-tree-node').filter({ hasText: '全员' }).click()
  // The list is virtualised: the search brings a member far down the order into view.
  await me.locator('.organize-view__search input').fill(STAFF.name)
  await memberRow(me, STAFF.name).locator('.contact-row__text').click()
  await expect(me.locator('.user-card')).toContainText(STAFF.name)
  await me.locator('.user-card__close').click()
  await memberRow(me, STAFF.name).getByRole('button', { name: '发消息' }).click()
  await expect(me).toHaveURL(/\/message/)
  await say(me, '你好，我是研发中心的李明')

  const colleague = await openStaffAt(browser, '/message')
  await row(colleague, '李明').click()
  await expect(messageRow(colleague, '你好，我是研发中心的李明')).toBeVisible()
  await say(colleague, '李总好')
  await expect(messageRow(me, '李总好')).toBeVisible()
})

test('a group made public is found, applied to and joined from another account', async ({
  browser,
}) => {
  test.setTimeout(300_000)
  const owner = await openAs(browser, service.baseUrl, DEMO.liMing)
  await owner.goto(`${service.baseUrl}/contact/group`)
  await owner.locator('.group-card').filter({ hasText: GROUP }).click()
  await owner.locator('.group-panel').getByRole('button', { name: '群聊管理' }).click()
  const admin = owner.locator('.group-admin')
  await admin.locator('.n-tabs-tab').filter({ hasText: '群设置' }).click()
  const overt = admin
    .locator('.config-tab__row')
    .filter({ hasText: '公开可见' })
    .locator('.n-switch')
  await overt.click()
  await expect(overt).toHaveClass(/n-switch--active/)
  await owner.keyboard.press('Escape')

  const outsider = await openStaffAt(browser, '/contact/open-group')
  await followSystemTheme(outsider)
  await outsider.reload()
  const card = outsider.locator('.group-card').filter({ hasText: GROUP })
  await expect(card).toContainText('5/3000')
  await outsider.locator('.open-group__search input').fill('羽毛球')
  await expect(card).toHaveCount(0)
  await expect(outsider.locator('.group-card')).toHaveCount(1)
  await outsider.locator('.open-group__search input').fill('')
  await expect(card).toBeVisible()
  await shoot(outsider, 'open-group')

  await card.locator('.group-card__icon').click()
  const apply = outsider.locator('.group-join-apply')
  await expect(apply.getByRole('button', { name: '提交' })).toBeDisabled()
  await apply.getByPlaceholder('请填写申请备注').fill('我是总经办的杨子涵，想加入')
  await apply.getByRole('button', { name: '提交' }).click()
  await toast(outsider, '入群申请提交成功...')
  await expect(apply).toHaveCount(0)

  await owner.goto(`${service.baseUrl}/contact/group/apply`)
  const application = owner.locator('.apply-item').filter({ hasText: STAFF.name })
  await expect(application).toContainText('我是总经办的杨子涵，想加入')
  await application.getByRole('button', { name: '同意' }).click()
  await toast(owner, '已同意')

  await outsider.goto(`${service.baseUrl}/contact/group`)
  await expect(outsider.locator('.group-card').filter({ hasText: GROUP })).toBeVisible()
  await outsider.goto(`${service.baseUrl}/message`)
  await expect(row(outsider, GROUP)).toBeVisible()
})

const voteCard = (page: Page, title: string) =>
  page.locator('.vote-message').filter({ hasText: title }).last()

test('a vote is created in a group, cast from two accounts and both see the result', async ({
  browser,
}) => {
  test.setTimeout(300_000)
  const title = '周五团建去哪里？'
  const creator = await openAs(browser, service.baseUrl, DEMO.liMing)
  await followSystemTheme(creator)
  await creator.reload()
  await row(creator, GROUP).click()
  await creator.locator('.composer-toolbar__item', { hasText: '群投票' }).click()
  const dialog = creator.locator('.vote-dialog')
  const start = dialog.getByRole('button', { name: '发起投票' })
  await dialog.getByText('公开投票').click()
  await dialog.getByText('单选').click()
  await dialog.getByPlaceholder('请输入投票主题，最多50字').fill(title)
  const options = dialog.getByPlaceholder('请输入选项内容')
  await options.nth(0).fill('爬山')
  await options.nth(1).fill('看电影')
  await options.nth(2).fill('   ')
  await expect(start).toBeDisabled()
  await options.nth(2).fill('吃火锅')
  await shoot(creator, 'vote-dialog')
  await start.click()
  await expect(dialog).toHaveCount(0)
  await expect(voteCard(creator, title)).toContainText('[单选投票]')
  await expect(voteCard(creator, title)).toContainText('请选择进行投票')

  const voters = [
    { page: await openAs(browser, service.baseUrl, DEMO.wangFang), choice: 'A、爬山' },
    { page: await openAs(browser, service.baseUrl, DEMO.zhangWei), choice: 'C、吃火锅' },
  ]
  for (const { page, choice } of voters) {
    await followSystemTheme(page)
    await page.reload()
    await row(page, GROUP).click()
    const vote = voteCard(page, title)
    await vote.getByText('B、看电影').click()
    await vote.getByText(choice).click()
    await vote.getByRole('button', { name: '立即投票' }).click()
    await expect(vote).toContainText('实际参与人数：')
  }
  await shoot(voters[1].page, 'vote-message')

  // The view follows others' votes when it is drawn again.
  for (const page of [voters[0].page, voters[1].page]) {
    await page.reload()
    await row(page, GROUP).click()
    const vote = voteCard(page, title)
    await expect(vote).toContainText('1 票 50%')
    await expect(vote).toContainText(/应参与人数：\d+ 人/)
    await expect(vote).toContainText('实际参与人数：2 人')
  }
  await expect(voteCard(creator, title)).toContainText('请选择进行投票')
})
