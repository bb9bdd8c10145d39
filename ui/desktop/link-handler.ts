// Clicks on anchors: message links (alt "link") go to the system's handler in the shell; every
// other anchor opens in a new browsing context. Only web, mail and phone addresses are opened at
// all: a javascript: or file: address from someone's message never runs or reaches the disk.
import { invoke, isDesktop } from './bridge'

const OPENABLE = new Set(['http:', 'https:', 'mailto:', 'tel:'])

function openable(href: string): boolean {
  try {
    return OPENABLE.has(new URL(href).protocol)
  } catch {
    return false
  }
}

export function installLinkHandler(target: HTMLElement = document.body): () => void {
  const onClick = (event: MouseEvent) => {
    const anchor = event.target
    if (!(anchor instanceof HTMLAnchorElement)) return
    event.preventDefault()
    const href = anchor.getAttribute('href')
    if (!href || !openable(anchor.href)) return
    if (isDesktop() && anchor.getAttribute('alt') === 'link') {
      invoke('plugin:opener|open_url', { url: anchor.href }).catch((error) => console.error(error))
    } else {
      window.open(anchor.href, '_blank')
    }
  }
  target.addEventListener('click', onClick)
  return () => target.removeEventListener('click', onClick)
}
