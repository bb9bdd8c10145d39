import { expect, test } from '@playwright/test'
import { signInToken, useReferenceService } from './reference-service'
import { ServiceApi } from './service-api'
import { DEMO, messageRow, openAs, row, rowMenu, rowNames } from './signed-in'

const service = useReferenceService()

test('the list shows last activity first with pins, mute and unread; opening clears unread on the service', async ({
  browser,
}) => {
  const page = await openAs(browser, service.baseUrl, DEMO.liMing)
  expect((await rowNames(page)).slice(0, 3)).toEqual(['周末羽毛球', '刘洋', '产品研发群'])

  const muted = row(page, '周末羽毛球')
  await expect(
    page.locator('.menu-rail__item', { hasText: '消息' }).locator('.menu-rail__dot'),
  ).toHaveCount(1)
  await expect(muted.locator('.talk-item__unread')).toHaveCount(0)
  await expect(muted.locator('.talk-item__badge')).toHaveText(['群'])
  await expect(row(page, '产品研发群').locator('.talk-item__badge')).toHaveText(['顶', '群'])
  await expect(row(page, '产品研发群').locator('.talk-item__unread')).toHaveText('2')
  await expect(row(page, '刘洋').locator('.talk-item__unread')).toHaveText('1')
  await expect(row(page, '刘洋').locator('.talk-item__summary')).toHaveText('下午有空聊一下吗？')

  await row(page, '产品研发群').click()
  await expect(page.locator('.chat-header')).toContainText('产品研发群')
  await expect(page.locator('.chat-header__count')).toHaveText('(5 人)')
  await expect(messageRow(page, '我这边也没问题')).toBeVisible()
  await expect(row(page, '产品研发群').locator('.talk-item__unread')).toHaveCount(0)
  await expect(row(page, '产品研发群')).toHaveClass(/talk-item--active/)

  await page.reload()
  await expect(row(page, '刘洋').locator('.talk-item__unread')).toHaveText('1')
  await expect(row(page, '产品研发群').locator('.talk-item__unread')).toHaveCount(0)
  // still unread elsewhere, muted conversations included
  await expect(
    page.locator('.menu-rail__item', { hasText: '消息' }).locator('.menu-rail__dot'),
  ).toHaveCount(1)
  await page.context().close()
})

test('a long history pages back to its first message', async ({ browser }) => {
  const page = await openAs(browser, service.baseUrl, DEMO.zhangWei)
  await row(page, '产品研发群').click()
  const line = page.locator('.message-list__load-more')
  await expect(messageRow(page, '我这边也没问题')).toBeVisible()
  const records = page.locator('.message-list')
  await expect(records).toHaveAttribute('data-records', '30')
  await expect(page.getByRole('button', { name: '回到底部' })).not.toHaveClass(/--shown/)

  for (let pages = 0; pages < 20; pages++) {
    if ((await line.textContent())?.includes('没有更多消息')) break
    const before = await records.getAttribute('data-records')
    // Right after opening, the list holds its end in view for a moment: scroll up until it pages.
    await expect(async () => {
      await page.locator('.chat-plus__scroller').evaluate((element) => (element.scrollTop = 0))
      await expect(records).not.toHaveAttribute('data-records', before ?? '', { timeout: 1000 })
    }).toPass()
  }
  await expect(line).toHaveText('― 没有更多消息 ―')
  // the group's creation, 320 messages since, and the two that arrived after
  await expect(records).toHaveAttribute('data-records', '323')
  // only the rows near the viewport are in the page: at the top, the group's creation
  await page.locator('.chat-plus__scroller').evaluate((element) => (element.scrollTop = 0))
  expect(await page.locator('.message-row').count()).toBeLessThan(60)
  await expect(page.locator('.message-row').first()).toContainText('创建了群聊')
  // reading old messages: the way back down is offered
  await expect(page.getByRole('button', { name: '回到底部' })).toHaveClass(/--shown/)
  await page.getByRole('button', { name: '回到底部' }).click()
  await expect(page.getByRole('button', { name: '回到底部' })).not.toHaveClass(/--shown/)
  await page.context().close()
})

test('search matches the shown name, a remark hiding the original one', async ({ browser }) => {
  const page = await openAs(browser, service.baseUrl, DEMO.wangFang)
  const search = page.getByPlaceholder('搜索好友 / 群聊')
  await search.fill('羽毛')
  expect(await rowNames(page)).toEqual(['周末羽毛球'])
  await search.fill('  研发 ')
  expect(await rowNames(page)).toEqual(['产品研发群'])
  await search.fill('nobody')
  await expect(page.getByText('暂无会话')).toBeVisible()

  await search.fill('')
  await rowMenu(page, '李明', '修改备注')
  const field = page.getByPlaceholder('请输入备注信息')
  await expect(field).toHaveValue('')
  await field.fill('明哥')
  await page.getByRole('button', { name: '修改备注' }).click()
  await expect(page.locator('.n-message').filter({ hasText: '备注修改成功' })).toBeVisible()
  await search.fill('明哥')
  expect(await rowNames(page)).toEqual(['明哥'])
  await search.fill('李明')
  await expect(page.getByText('暂无会话')).toBeVisible()

  // opening a row clears the search
  await search.fill('明哥')
  await row(page, '明哥').click()
  await expect(search).toHaveValue('')
  await page.reload()
  await expect(row(page, '明哥')).toHaveCount(1)
  await page.context().close()
})

test('the row menu pins, mutes, removes, and ends friendships and group memberships', async ({
  browser,
}) => {
  const page = await openAs(browser, service.baseUrl, DEMO.liuYang)
  await rowMenu(page, '李明', '会话置顶')
  await expect(row(page, '李明').locator('.talk-item__badge')).toHaveText(['顶'])
  await rowMenu(page, '李明', '开启免打扰')
  await expect(row(page, '李明').locator('.talk-item__muted')).toBeVisible()

  await rowMenu(page, '陈静', '移除会话')
  await expect(row(page, '陈静')).toHaveCount(0)

  await rowMenu(page, '张伟', '删除好友')
  const confirm = page.getByRole('dialog')
  await expect(confirm).toContainText('你要删除与【张伟】好友的关系？')
  await confirm.getByRole('button', { name: '确定' }).click()
  await expect(page.locator('.n-message').filter({ hasText: '删除联系人成功' })).toBeVisible()
  await expect(row(page, '张伟')).toHaveCount(0)

  await row(page, '周末羽毛球').click()
  await rowMenu(page, '周末羽毛球', '退出群聊')
  await expect(page.getByRole('dialog')).toContainText('退出 [周末羽毛球] 群聊？')
  await expect(page.getByRole('dialog')).toContainText('退出后不再接收此群的任何消息。')
  await page.getByRole('dialog').getByRole('button', { name: '确定' }).click()
  await expect(row(page, '周末羽毛球')).toHaveCount(0)
  // it was the open conversation: the welcome view comes back
  await expect(page.getByText('QuorilIM 欢迎您')).toBeVisible()

  await page.reload()
  await expect(row(page, '李明').locator('.talk-item__badge')).toHaveText(['顶'])
  await expect(row(page, '李明').locator('.talk-item__muted')).toBeVisible()
  await expect(row(page, '陈静')).toHaveCount(0)
  await page.context().close()
})

test('a conversation left a moment ago is drawn at once on the way back, then takes what came meanwhile', async ({
  browser,
}) => {
  const page = await openAs(browser, service.baseUrl, DEMO.liMing)
  await row(page, '产品研发群').click()
  await expect(messageRow(page, '我这边也没问题')).toBeInViewport()
  await row(page, '刘洋').click()
  await expect(page.locator('.chat-header__name')).toHaveText('刘洋')

  // While 李明 reads another conversation, 王芳 writes into the group.
  const wang = new ServiceApi(service.baseUrl, await signInToken(service.baseUrl, DEMO.wangFang))
  const { items } = (await wang.call('/api/v1/talk/session-list')) as {
    items: { name: string; talk_mode: number; to_from_id: number }[]
  }
  const group = items.find((item) => item.name === '产品研发群')!
  const text = '回来再看这一条'
  await wang.call('/api/v1/message/send', {
    talk_mode: group.talk_mode,
    to_from_id: group.to_from_id,
    type: 'text',
    body: { content: text, text, mentions: [] },
  })

  // Back to the group while its newest page is held: what it showed is there, at its end.
  let release = () => {}
  const held = new Promise<void>((resolve) => (release = resolve))
  await page.route('**/api/v1/message/records', async (route) => {
    await held
    await route.continue()
  })
  await row(page, '产品研发群').click()
  await expect(messageRow(page, '我这边也没问题')).toBeInViewport()
  await expect(messageRow(page, text)).toHaveCount(0)
  release()
  await expect(messageRow(page, text)).toBeInViewport()
  await expect(page.locator('.message-list')).toHaveAttribute('data-records', '30')
  await expect(page.getByRole('button', { name: '回到底部' })).not.toHaveClass(/--shown/)
  await page.context().close()
})
