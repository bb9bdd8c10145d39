import { expect, test } from '@playwright/test'
import { useReferenceService } from './reference-service'
import { DEMO, messageRow, openAs, row } from './signed-in'

// Revoking is allowed for two minutes; the seed's latest message of 陈静 is 20 s old when the
// service starts, so this file runs it first on its own instance.
const service = useReferenceService()

test('a fresh own message is revoked for everyone; a deleted one only for the user', async ({
  browser,
}) => {
  const chen = await openAs(browser, service.baseUrl, DEMO.chenJing)
  await row(chen, '周末羽毛球').click()
  const own = messageRow(chen, '周六见')
  await own.locator('.message-row__bubble').click({ button: 'right' })
  const menu = chen.locator('.n-dropdown-option')
  await expect(menu).toHaveText(['复制', '撤回', '回复', '删除', '多选'])
  await menu.filter({ hasText: '撤回' }).click()
  await expect(chen.locator('.message-row').last()).toContainText('此消息已被撤回')

  // an own message older than two minutes, and others' messages, can be deleted but not revoked
  await messageRow(chen, '记得带球拍')
    .last()
    .locator('.message-row__bubble')
    .click({ button: 'right' })
  await expect(menu).toHaveText(['复制', '回复', '删除', '多选'])
  await chen.keyboard.press('Escape')
  const others = chen.locator('.message-row:not(.message-row--own)')
  await others
    .filter({ hasText: '算我一个' })
    .last()
    .locator('.message-row__bubble')
    .click({ button: 'right' })
  await expect(menu).toHaveText(['复制', '回复', '删除', '多选'])
  await menu.filter({ hasText: '删除' }).click()
  await expect(messageRow(chen, '算我一个')).toHaveCount(2)

  const li = await openAs(browser, service.baseUrl, DEMO.liMing)
  await row(li, '周末羽毛球').click()
  await expect(li.locator('.message-row').last()).toContainText('此消息已被撤回')
  await expect(messageRow(li, '算我一个')).toHaveCount(3)

  await chen.reload()
  await row(chen, '周末羽毛球').click()
  await expect(chen.locator('.message-row').last()).toContainText('此消息已被撤回')
  await expect(messageRow(chen, '算我一个')).toHaveCount(2)
})
