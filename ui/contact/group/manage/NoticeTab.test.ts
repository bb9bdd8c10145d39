import { flushPromises, mount } from '@vue/test-utils'
import type { MessageApi } from 'naive-ui'
import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, expect, it, vi } from 'vitest'
import { fetchGroupDetail } from '../../api'
import { holdCall } from '../held-call'
import NoticeTab from './NoticeTab.vue'

vi.mock('../../api', () => ({ fetchGroupDetail: vi.fn(), fetchGroupNoticeEdit: vi.fn() }))

beforeEach(() => {
  setActivePinia(createPinia())
  window.$message = { error: () => undefined } as unknown as MessageApi
})
afterEach(() => {
  delete window.$message
})

it('opens the editor only with the saved notice, so nothing typed is replaced by it', async () => {
  const detail = holdCall(vi.mocked(fetchGroupDetail))
  const view = mount(NoticeTab, { props: { groupId: 7 } })
  const editor = () => view.find('.md-editor__area')
  await flushPromises()
  expect(editor().exists()).toBe(false)

  detail.fail(new Error('network down'))
  await flushPromises()
  expect(view.text()).toContain('公告加载失败')
  expect(editor().exists()).toBe(false)

  await view
    .findAll('button')
    .find((b) => b.text() === '重试')!
    .trigger('click')
  detail.answer({ notice: { content: '集合时间：**周六 8:00**' } })
  await flushPromises()
  // The editor comes in its own chunk.
  await vi.dynamicImportSettled()
  await flushPromises()
  expect(view.text()).not.toContain('公告加载失败')
  expect(editor().text()).toBe('集合时间：**周六 8:00**')
  expect(editor().attributes('contenteditable')).toBe('true')
  expect(view.find('.md-editor__tool[title="保存"]').exists()).toBe(true)
  view.unmount()
})
