import { mount } from '@vue/test-utils'
import { describe, expect, it, vi } from 'vitest'
import { defineComponent, h } from 'vue'
import { bus, EventBus } from './event-bus'
import { useEventBus } from './use-event-bus'

describe('EventBus', () => {
  it('calls subscribers synchronously in subscription order with the payload', () => {
    const events = new EventBus()
    const seen: string[] = []
    events.subscribe('a', (p) => seen.push(`1:${p}`))
    events.subscribe('a', (p) => seen.push(`2:${p}`))
    events.subscribe('b', () => seen.push('other'))
    events.emit('a', 'x')
    expect(seen).toEqual(['1:x', '2:x'])
  })

  it('removes one subscriber and tolerates channels without any', () => {
    const events = new EventBus()
    const kept = vi.fn()
    const removed = vi.fn()
    events.subscribe('a')
    events.subscribe('a', removed)
    events.subscribe('a', kept)
    events.unsubscribe('a', removed)
    events.unsubscribe('nothing', kept)
    events.emit('a')
    events.emit('nothing')
    expect(removed).not.toHaveBeenCalled()
    expect(kept).toHaveBeenCalledOnce()
  })

  it('does not skip the next subscriber when one unsubscribes itself during delivery', () => {
    const events = new EventBus()
    const second = vi.fn()
    const once = () => events.unsubscribe('a', once)
    events.subscribe('a', once)
    events.subscribe('a', second)
    events.emit('a')
    expect(second).toHaveBeenCalledOnce()
  })
})

describe('useEventBus', () => {
  it('subscribes while the component is mounted', () => {
    const handler = vi.fn()
    const View = defineComponent({
      setup() {
        useEventBus([{ name: 'test:event', event: handler }])
        return () => h('div')
      },
    })
    const wrapper = mount(View)
    bus.emit('test:event', 1)
    wrapper.unmount()
    bus.emit('test:event', 2)
    expect(handler.mock.calls).toEqual([[1]])
  })
})
