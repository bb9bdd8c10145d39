// Lets the user resize a panel by dragging one of its edges; the size is remembered per key.
import type { Directive } from 'vue'
import { storage } from '../storage'

export type DropsizeDirection = 'left' | 'right' | 'top' | 'bottom'

export interface DropsizeOptions {
  min: number
  max: number
  direction?: DropsizeDirection
  key?: string
}

interface DropsizeState {
  cleanup: () => void
}

const states = new WeakMap<HTMLElement, DropsizeState>()

const clamp = (value: number, min: number, max: number) => Math.min(max, Math.max(min, value))

const px = (value: string) => parseFloat(value) || 0

/**
 * The element's size in the box its own `width`/`height` style describes, which is what a drag
 * writes back: its drawn size less padding and border unless it sizes its border box.
 */
function styledSize(el: HTMLElement, horizontal: boolean): number {
  const rect = el.getBoundingClientRect()
  const drawn = horizontal ? rect.width : rect.height
  const style = getComputedStyle(el)
  if (style.boxSizing === 'border-box') return drawn
  const sides = horizontal ? ['left', 'right'] : ['top', 'bottom']
  const extra = sides.reduce(
    (sum, side) =>
      sum +
      px(style.getPropertyValue(`padding-${side}`)) +
      px(style.getPropertyValue(`border-${side}-width`)),
    0,
  )
  return drawn - extra
}

export const dropsize: Directive<HTMLElement, DropsizeOptions> = {
  mounted(el, binding) {
    const { min, max, direction = 'right', key = '' } = binding.value
    const horizontal = direction === 'left' || direction === 'right'
    const dimension = horizontal ? 'width' : 'height'
    const storageKey = `dropsize_${direction}_${key}`

    el.style.position = 'relative'
    const handle = document.createElement('div')
    handle.className = `dropsize-line dropsize-line-${direction}`
    el.appendChild(handle)

    if (key) {
      const saved = storage.get<unknown>(storageKey, null)
      if (typeof saved === 'number' && Number.isFinite(saved)) el.style[dimension] = `${saved}px`
    }

    let start = 0
    let startSize = 0
    const bodyClass = horizontal ? 'dropsize-col-resize' : 'dropsize-row-resize'

    const onMove = (event: MouseEvent) => {
      const moved = horizontal ? event.clientX - start : event.clientY - start
      const grows = direction === 'right' || direction === 'bottom'
      const size = clamp(startSize + (grows ? moved : -moved), min, max)
      el.style[dimension] = `${size}px`
      if (key) storage.set(storageKey, size)
    }
    const onUp = () => {
      handle.classList.remove('dropsize-resizing')
      document.body.classList.remove(bodyClass)
      document.removeEventListener('mousemove', onMove)
      document.removeEventListener('mouseup', onUp)
    }
    const onDown = (event: MouseEvent) => {
      event.preventDefault()
      start = horizontal ? event.clientX : event.clientY
      startSize = styledSize(el, horizontal)
      handle.classList.add('dropsize-resizing')
      document.body.classList.add(bodyClass)
      document.addEventListener('mousemove', onMove)
      document.addEventListener('mouseup', onUp)
    }
    handle.addEventListener('mousedown', onDown)

    states.set(el, {
      cleanup: () => {
        onUp()
        handle.removeEventListener('mousedown', onDown)
      },
    })
  },
  unmounted(el) {
    states.get(el)?.cleanup()
    states.delete(el)
  },
}
