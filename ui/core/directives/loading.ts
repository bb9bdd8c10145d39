// Covers an element with a spinner and "加载中..." while its bound value is true.
import type { Directive } from 'vue'

interface LoadingState {
  overlay: HTMLElement | null
  position: string
  overflow: string
}

const states = new WeakMap<HTMLElement, LoadingState>()

function createOverlay(): HTMLElement {
  const overlay = document.createElement('div')
  overlay.className = 'im-loading-overlay'
  const spinner = document.createElement('span')
  spinner.className = 'im-loading-overlay__spinner'
  const text = document.createElement('span')
  text.className = 'im-loading-overlay__text'
  text.textContent = '加载中...'
  overlay.append(spinner, text)
  return overlay
}

function show(el: HTMLElement, state: LoadingState) {
  if (state.overlay) return
  state.position = el.style.position
  state.overflow = el.style.overflow
  // An element that is already positioned anchors the overlay as it is.
  const position = getComputedStyle(el).position
  if (!['relative', 'absolute', 'fixed', 'sticky'].includes(position))
    el.style.position = 'relative'
  el.style.overflow = 'hidden'
  state.overlay = createOverlay()
  el.appendChild(state.overlay)
}

function hide(el: HTMLElement, state: LoadingState) {
  if (!state.overlay) return
  state.overlay.remove()
  state.overlay = null
  el.style.position = state.position
  el.style.overflow = state.overflow
}

function apply(el: HTMLElement, on: boolean) {
  const state = states.get(el) ?? { overlay: null, position: '', overflow: '' }
  states.set(el, state)
  if (on) show(el, state)
  else hide(el, state)
}

export const loading: Directive<HTMLElement, boolean> = {
  mounted: (el, binding) => apply(el, Boolean(binding.value)),
  updated: (el, binding) => apply(el, Boolean(binding.value)),
  unmounted: (el) => {
    const state = states.get(el)
    if (state) hide(el, state)
    states.delete(el)
  },
}
