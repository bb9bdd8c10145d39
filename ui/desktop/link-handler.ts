// Clicks on anchors: message links (alt "link") go to the system's handler in the shell; every
// other anchor opens in a new browsing context. Only web, mail and phone addresses are opened at
// all: a javascript: or file: address from someone's message never runs or reaches the disk.
// Links into the application itself (a shared note) are opened in place by the router, and the
// download links our own code clicks are left to the web view, which saves the file. A click that
// the page already handled (a router link has navigated in place) is not opened a second time.
import { invoke, isDesktop } from './bridge'

const OPENABLE = new Set(['http:', 'https:', 'mailto:', 'tel:'])

function openable(href: string): boolean {
  try {
    return OPENABLE.has(new URL(href).protocol)
  } catch {
    return false
  }
}

const DOWNLOADABLE = new Set(['http:', 'https:', 'blob:'])

function downloadable(anchor: HTMLAnchorElement): boolean {
  try {
    return anchor.hasAttribute('download') && DOWNLOADABLE.has(new URL(anchor.href).protocol)
  } catch {
    return false
  }
}

/** Answers the in-application route a link stands for, or null for a link to elsewhere. */
export type InAppRoute = (url: URL) => string | null

export function installLinkHandler(
  target: HTMLElement = document.body,
  inApp?: { route: InAppRoute; open: (path: string) => void },
): () => void {
  const onClick = (event: MouseEvent) => {
    if (event.defaultPrevented) return
    const anchor = event.target
    if (!(anchor instanceof HTMLAnchorElement)) return
    if (downloadable(anchor)) return
    event.preventDefault()
    const href = anchor.getAttribute('href')
    if (!href || !openable(anchor.href)) return
    const path = inApp?.route(new URL(anchor.href))
    if (path) {
      inApp?.open(path)
      return
    }
    if (isDesktop() && anchor.getAttribute('alt') === 'link') {
      invoke('plugin:opener|open_url', { url: anchor.href }).catch((error) => console.error(error))
    } else {
      window.open(anchor.href, '_blank')
    }
  }
  target.addEventListener('click', onClick)
  return () => target.removeEventListener('click', onClick)
}
