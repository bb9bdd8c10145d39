// The side column of a group conversation: the members beside the messages, following the group
// live while another account invites and removes members and gives roles; and the details drawer
// beside it.
import { expect, test } from '@playwright/test'
import { signInToken, useReferenceService } from './reference-service'
import { ServiceApi } from './service-api'
import { DEMO, openAs, row, shoot } from './signed-in'

const service = useReferenceService()
const GROUP = '侧栏成员群'

test('the member column beside a group follows invitations and removals live', async ({
  browser,
}) => {
  test.setTimeout(60_000)
  const wang = new ServiceApi(service.baseUrl, await signInToken(service.baseUrl, DEMO.wangFang))
  const li = new ServiceApi(service.baseUrl, await signInToken(service.baseUrl, DEMO.liMing))
  const zhang = new ServiceApi(service.baseUrl, await signInToken(service.baseUrl, DEMO.zhangWei))
  const [liId, zhangId] = [await li.uid(), await zhang.uid()]
  const group = Number(
    (await wang.call('/api/v1/group/create', { name: GROUP, user_ids: [liId] })).group_id,
  )

  const page = await openAs(browser, service.baseUrl, DEMO.liMing, {
    prepare: async (context) => {
      await context.addInitScript(() =>
        localStorage.setItem('IM_THEMEMODE', JSON.stringify({ value: 'auto', expire: null })),
      )
    },
  })
  await row(page, GROUP).click()
  await expect(page.locator('.chat-header__name')).toHaveText(GROUP)
  await page.locator('.group-tools [title="群成员"]').click()

  // A column of the conversation: the messages give it room rather than lying under it.
  const column = page.locator('.conversation-panel__side .group-member')
  await expect(column.locator('.group-member__title')).toHaveText('群成员(2)')
  const side = (await column.boundingBox())!
  const messages = (await page.locator('.message-list').boundingBox())!
  expect(messages.x + messages.width).toBeLessThanOrEqual(side.x + 1)
  expect(Math.round(side.width)).toBe(181) // 180 and its border

  // 王芳 invites 张伟: the column shows him without anything done on this side.
  await wang.call('/api/v1/group/invite', { group_id: group, user_ids: [zhangId] })
  await expect(column.locator('.group-member__title')).toHaveText('群成员(3)')
  await expect(column.locator('.group-member__item', { hasText: '张伟' })).toBeVisible()
  await expect(page.locator('.chat-header__count')).toHaveText('(3 人)')
  await shoot(page, 'member-column')

  // ... and removes him again.
  await wang.call('/api/v1/group/remove-member', { group_id: group, user_ids: [zhangId] })
  await expect(column.locator('.group-member__title')).toHaveText('群成员(2)')
  await expect(column.locator('.group-member__item', { hasText: '张伟' })).toHaveCount(0)

  // Roles as the member drawer shows them; giving and taking one shows live in both.
  const mark = (where: typeof column, name: string) =>
    where.locator('.group-member__item, .member-drawer__row', { hasText: name })
  await expect(mark(column, '王芳')).toContainText('群主')
  await wang.call('/api/v1/group/assign-admin', { group_id: group, user_id: liId, action: 1 })
  await expect(mark(column, '李明')).toContainText('管理员')

  // The details drawer beside it, and the column closes with its button.
  await page.locator('.group-tools [title="群详情"]').click()
  await expect(page.locator('.group-panel').getByText('群信息')).toBeVisible()
  await shoot(page, 'group-details')
  await page.locator('.group-panel').getByText('查看更多').click()
  const drawer = page.locator('.n-drawer', { hasText: '群聊成员' })
  await expect(mark(drawer, '李明')).toContainText('管理员')
  await wang.call('/api/v1/group/assign-admin', { group_id: group, user_id: liId, action: 2 })
  await expect(mark(drawer, '李明')).not.toContainText('管理员')
  await expect(mark(column, '李明')).not.toContainText('管理员')
  await expect(mark(drawer, '王芳')).toContainText('群主')
  await drawer.locator('.n-base-close').click()
  await page.locator('.group-panel [title="关闭"]').click()
  await expect(page.locator('.group-panel')).toHaveCount(0)
  await page.locator('.group-tools [title="群成员"]').click()
  await expect(column).toHaveCount(0)
  await page.context().close()
})
