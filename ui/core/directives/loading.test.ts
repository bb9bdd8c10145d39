import { mount } from '@vue/test-utils'
import { describe, expect, it } from 'vitest'
import { defineComponent, h, nextTick, ref, withDirectives } from 'vue'
import { loading } from './loading'

describe('v-loading', () => {
  it('covers the element while true and restores its own styles afterwards', async () => {
    const busy = ref(true)
    const Box = defineComponent({
      setup: () => () =>
        withDirectives(h('div', { style: { overflow: 'auto' } }), [[loading, busy.value]]),
    })
    const wrapper = mount(Box, { attachTo: document.body })
    const el = wrapper.element as HTMLElement

    expect(el.querySelector('.im-loading-overlay')?.textContent).toBe('加载中...')
    expect([el.style.position, el.style.overflow]).toEqual(['relative', 'hidden'])

    busy.value = false
    await nextTick()
    expect(el.querySelector('.im-loading-overlay')).toBeNull()
    expect([el.style.position, el.style.overflow]).toEqual(['', 'auto'])
    wrapper.unmount()
  })
})
