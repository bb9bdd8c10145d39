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
