// @vitest-environment jsdom
import { flushPromises, mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { beforeEach, expect, it } from 'vitest'
import MarkdownEditor from './MarkdownEditor.vue'

beforeEach(() => setActivePinia(createPinia()))

function editor(toolbar?: string[]) {
  const view = mount(MarkdownEditor, {
    props: {
      modelValue: '',
      uploadImage: async () => '',
      toolbar: toolbar as never,
      'onUpdate:modelValue': (value: string) => view.setProps({ modelValue: value }),
    },
    attachTo: document.body,
  })
  const tool = (title: string) => view.find<HTMLButtonElement>(`[title="${title}"]`)
  return { view, tool }
}

it('draws the toolbar it is given; "only preview" shows the text rendered in place of the editor', async () => {
  const { view, tool } = editor(['undo', 'bold', 'previewOnly', 'save'])
  expect(view.findAll('.md-editor__tool').map((b) => b.attributes('title'))).toEqual([
    '撤销',
    '粗体',
    '仅预览',
    '保存',
  ])
  await tool('粗体').trigger('click')
  expect(view.props('modelValue')).toBe('**粗体**')
  expect(view.find('.md-preview').exists()).toBe(false)

  await tool('仅预览').trigger('click')
  expect(view.find('.md-editor__input').isVisible()).toBe(false)
  expect(view.find('.md-preview strong').text()).toBe('粗体')
  expect(tool('粗体').element.disabled).toBe(true)
  expect(tool('撤销').element.disabled).toBe(false)
  await tool('撤销').trigger('click')
  await flushPromises()
  expect(view.props('modelValue')).toBe('')

  await tool('保存').trigger('click')
  expect(view.emitted('save')).toHaveLength(1)
  view.unmount()
})

it('gives notes their toolbar, with the rendered text beside the editor', () => {
  const { view } = editor()
  const titles = view.findAll('.md-editor__tool').map((b) => b.attributes('title'))
  expect(titles).toContain('Mermaid 图')
  expect(titles.slice(-2)).toEqual(['预览', '全屏'])
  expect(view.find('.md-editor__input').isVisible()).toBe(true)
  expect(view.find('.md-preview').exists()).toBe(true)
  view.unmount()
})
