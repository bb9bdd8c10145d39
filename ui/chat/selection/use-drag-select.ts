// Dragging a rectangle over the message list chooses the rows it touches. A press on a message
// itself (its picture, text, links) is left to the message, so that text stays selectable and
// pictures open as before.
import { onBeforeUnmount, ref } from 'vue'
import { dragBox, isDrag, rowsHit, type Box } from './selection'

/** Rows that can be chosen: messages drawn as bubbles, not the centred system lines. */
const ROW = '.message-row[data-msg-id]:not(.message-row--system)'
const MESSAGE_PARTS = '.message-row__bubble, .message-row__check, a, button, input, textarea'

function boxOf(element: Element): Box {
  const { left, top, right, bottom } = element.getBoundingClientRect()
  return { left, top, right, bottom }
}

export function useDragSelect(options: {
  /** the scrolling element that holds the rows */
  area: () => HTMLElement | undefined
  enabled: () => boolean
  hit: (ids: string[]) => void
}) {
  /** The rectangle being dragged, in page coordinates; null while none is. */
  const box = ref<Box | null>(null)
  let from = { x: 0, y: 0 }
  let swallowTimer: ReturnType<typeof setTimeout> | undefined

  function current(event: MouseEvent): Box | null {
    const area = options.area()
    return area ? dragBox(from, { x: event.clientX, y: event.clientY }, boxOf(area)) : null
  }

  function onMove(event: MouseEvent) {
    box.value = current(event)
  }

  // The click that ends a drag over a row must not toggle that row a second time.
  function swallowClick(event: MouseEvent) {
    event.stopPropagation()
    event.preventDefault()
  }

  function stopListening() {
    window.removeEventListener('mousemove', onMove)
    window.removeEventListener('mouseup', onRelease)
  }

  function onRelease(event: MouseEvent) {
    stopListening()
    const dragged = current(event)
    box.value = null
    const area = options.area()
    if (!dragged || !area || !isDrag(dragged)) return
    window.addEventListener('click', swallowClick, { capture: true, once: true })
    clearTimeout(swallowTimer)
    swallowTimer = setTimeout(
      () => window.removeEventListener('click', swallowClick, { capture: true }),
      0,
    )
    const rows = [...area.querySelectorAll<HTMLElement>(ROW)].map((row) => ({
      id: row.dataset.msgId ?? '',
      box: boxOf(row),
    }))
    options.hit(rowsHit(dragged, rows).filter(Boolean))
  }

  function onPress(event: MouseEvent) {
    if (event.button === 2 || !options.enabled()) return
    const area = options.area()
    const target = event.target
    if (!area || !(target instanceof Element)) return
    if (target.closest(MESSAGE_PARTS)) return
    // A press on the scroll bar scrolls.
    if (target === area && event.offsetX >= area.clientWidth) return
    event.preventDefault()
    from = { x: event.clientX, y: event.clientY }
    box.value = current(event)
    window.addEventListener('mousemove', onMove)
    window.addEventListener('mouseup', onRelease)
  }

  onBeforeUnmount(() => {
    stopListening()
    clearTimeout(swallowTimer)
    window.removeEventListener('click', swallowClick, { capture: true })
  })

  return { box, onPress }
}
