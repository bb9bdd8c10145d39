import { mount } from '@vue/test-utils'
import { beforeEach, describe, expect, it } from 'vitest'
import { defineComponent, h, withDirectives } from 'vue'
import { storage } from '../storage'
import { dropsize, type DropsizeOptions } from './dropsize'

function mountPanel(options: DropsizeOptions, style: Record<string, string> = {}) {
  const Panel = defineComponent({
    setup: () => () =>
      withDirectives(
        h('aside', { class: 'panel', style: { width: '200px', height: '100px', ...style } }),
        [[dropsize, options]],
      ),
  })
  const wrapper = mount(Panel, { attachTo: document.body })
  const el = wrapper.element as HTMLElement
  // The test DOM does no layout: draw the panel from its inline style, as a browser would.
  el.getBoundingClientRect = () => {
    const extra = (sides: string[]) =>
      el.style.boxSizing === 'border-box'
        ? 0
        : sides.reduce(
            (sum, side) =>
              sum +
              (parseFloat(el.style.getPropertyValue(`padding-${side}`)) || 0) +
              (parseFloat(el.style.getPropertyValue(`border-${side}-width`)) || 0),
            0,
          )
    return {
      width: parseFloat(el.style.width) + extra(['left', 'right']),
      height: parseFloat(el.style.height) + extra(['top', 'bottom']),
    } as DOMRect
  }
  const handle = el.querySelector('.dropsize-line') as HTMLElement
  return { wrapper, el, handle }
}

function drag(handle: HTMLElement, from: [number, number], to: [number, number]) {
  handle.dispatchEvent(new MouseEvent('mousedown', { clientX: from[0], clientY: from[1] }))
  document.dispatchEvent(new MouseEvent('mousemove', { clientX: to[0], clientY: to[1] }))
}

beforeEach(() => localStorage.clear())

describe('v-dropsize', () => {
  it.each([
    ['right', [100, 0], [160, 0], 'width', 260],
    ['left', [100, 0], [160, 0], 'width', 140],
    ['bottom', [0, 50], [0, 80], 'height', 130],
    ['top', [0, 50], [0, 80], 'height', 70],
  ] as const)('dragging the %s edge resizes the %s', (direction, from, to, dim, size) => {
    const { el, handle } = mountPanel({ min: 50, max: 400, direction })
    expect(handle.className).toBe(`dropsize-line dropsize-line-${direction}`)
    drag(handle, [...from], [...to])
    expect(el.style[dim]).toBe(`${size}px`)
  })

  it.each([
    ['content', { padding: '0 10px', border: '2px solid' }],
    ['border', { padding: '0 10px', border: '2px solid', boxSizing: 'border-box' }],
  ])(
    'follows the mouse in the %s box its width describes, padding and border aside',
    (_, style) => {
      const { el, handle } = mountPanel({ min: 0, max: 999 }, style)
      for (let i = 0; i < 3; i++) {
        drag(handle, [0, 0], [0, 0])
        document.dispatchEvent(new MouseEvent('mouseup'))
      }
      expect(el.style.width).toBe('200px')
      drag(handle, [0, 0], [30, 0])
      expect(el.style.width).toBe('230px')
    },
  )

  it('clamps to max and remembers the clamped size under its key', () => {
    const { el, handle } = mountPanel({ min: 180, max: 300, key: 'aside' })
    drag(handle, [0, 0], [500, 0])
    expect(el.style.width).toBe('300px')
    expect(storage.get('dropsize_right_aside')).toBe(300)
    expect(localStorage.getItem('IM_DROPSIZE_RIGHT_ASIDE')).not.toBeNull()
    drag(handle, [0, 0], [-500, 0])
    expect(el.style.width).toBe('180px')
  })

  it('marks the drag on the handle and the body until the mouse is released', () => {
    const { el, handle, wrapper } = mountPanel({ min: 0, max: 999 })
    drag(handle, [0, 0], [10, 0])
    expect(handle.classList.contains('dropsize-resizing')).toBe(true)
    expect(document.body.classList.contains('dropsize-col-resize')).toBe(true)

    document.dispatchEvent(new MouseEvent('mouseup'))
    expect(handle.classList.contains('dropsize-resizing')).toBe(false)
    expect(document.body.classList.contains('dropsize-col-resize')).toBe(false)
    document.dispatchEvent(new MouseEvent('mousemove', { clientX: 300 }))
    expect(el.style.width).toBe('210px')
    wrapper.unmount()
  })

  it('applies a remembered size on mount', () => {
    storage.set('dropsize_right_aside', 280)
    const { el } = mountPanel({ min: 100, max: 400, key: 'aside' })
    expect(el.style.width).toBe('280px')
    expect(el.style.position).toBe('relative')
  })

  it('stops following the mouse once the element is gone', () => {
    const { el, handle, wrapper } = mountPanel({ min: 0, max: 999 })
    drag(handle, [0, 0], [10, 0])
    wrapper.unmount()
    document.dispatchEvent(new MouseEvent('mousemove', { clientX: 300 }))
    expect(el.style.width).toBe('210px')
    expect(document.body.classList.contains('dropsize-col-resize')).toBe(false)
  })
})
