import { flushPromises, mount } from '@vue/test-utils'
import type { MessageApi } from 'naive-ui'
import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, expect, it, vi } from 'vitest'
import { fetchGroupDetail } from '../api'
import { holdCall } from './held-call'
import GroupNoticeDrawer from './GroupNoticeDrawer.vue'

vi.mock('../api', () => ({ fetchGroupDetail: vi.fn(), fetchGroupNoticeEdit: vi.fn() }))

const toasts: string[] = []
beforeEach(() => {
  setActivePinia(createPinia())
  window.$message = { error: (text: string) => toasts.push(text) } as unknown as MessageApi
})
afterEach(() => {
  delete window.$message
})

it('says "no notice" only once the group has answered that it has none', async () => {
  const detail = holdCall(vi.mocked(fetchGroupDetail))
  const view = mount(GroupNoticeDrawer, {
    props: { groupId: 7, show: true },
    attachTo: document.body,
  })
  const drawn = () => document.body.textContent ?? ''
  await flushPromises()
  expect(drawn()).not.toContain('暂无公告')

  detail.fail(new Error('network down'))
  await flushPromises()
  expect(drawn()).toContain('公告加载失败')
  expect(toasts).toHaveLength(1)
  expect(drawn()).not.toContain('暂无公告')

  const retry = [...document.body.querySelectorAll('button')].find((b) => b.textContent === '重试')
  retry!.click()
  await flushPromises()
  detail.answer({ notice: { content: '**周六 8:00** 集合' } })
  await flushPromises()
  expect(document.body.querySelector('.notice-drawer__content strong')?.textContent).toBe(
    '周六 8:00',
  )
  expect(drawn()).not.toContain('公告加载失败')
  view.unmount()
})
