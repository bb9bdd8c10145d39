// Scrolling rules of the message list, applied to the scroller and every scrolling ancestor so that
// a list nested in other scrolling boxes still reaches its end.

function scrollsVertically(element: HTMLElement): boolean {
  const overflow = getComputedStyle(element).overflowY
  return (
    (overflow === 'auto' || overflow === 'scroll') &&
    element.scrollHeight - element.clientHeight > 1
  )
}

function* scrollers(start: HTMLElement): Generator<HTMLElement> {
  for (let element: HTMLElement | null = start; element; element = element.parentElement) {
    if (scrollsVertically(element)) yield element
    if (element === document.body) return
  }
}

export function scrollToBottom(start: HTMLElement, smooth = false): void {
  for (const element of scrollers(start)) {
    element.scrollTo({ top: element.scrollHeight, behavior: smooth ? 'smooth' : 'auto' })
  }
}

export function isAtBottom(start: HTMLElement): boolean {
  for (const element of scrollers(start)) {
    if (Math.ceil(element.scrollTop) + element.clientHeight < element.scrollHeight - 2) return false
  }
  return true
}

/**
 * Keeps a list that has just opened at its end while its rows are still growing: at once, then at
 * each of `steps` (ms, scheduled through `later`), until the reader moves up from where the last
 * step left it. From then on the list is the reader's.
 */
export function followEnd(
  scroller: () => HTMLElement | undefined,
  toEnd: () => void,
  later: (ms: number, run: () => void) => void,
  steps: readonly number[],
): void {
  toEnd()
  let reached = scroller()?.scrollTop ?? 0
  let following = true
  for (const ms of steps)
    later(ms, () => {
      const element = scroller()
      if (!element || !following) return
      if (element.scrollTop < reached - 1) {
        following = false
        return
      }
      toEnd()
      reached = element.scrollTop
    })
}
