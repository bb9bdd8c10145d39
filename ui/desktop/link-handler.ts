// Clicks on anchors: message links (alt "link") go to the system's handler in the shell; every
// other anchor opens in a new browsing context. Only web, mail and phone addresses are opened at
// all: a javascript: or file: address from someone's message never runs or reaches the disk.
// Links into the application itself (a shared note: the feature that knows them claims them with
// `routeLinksInApp`) are opened in place by the router, and the download links our own code clicks
// are left to the web view, which saves the file. A click that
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

const inAppRoutes: InAppRoute[] = []

/** Claims the links `route` knows; answers the function that gives them up again. */
export function routeLinksInApp(route: InAppRoute): () => void {
  inAppRoutes.push(route)
  return () => {
    const index = inAppRoutes.indexOf(route)
    if (index >= 0) inAppRoutes.splice(index, 1)
  }
}

function inAppPath(url: URL): string | null {
  for (const route of inAppRoutes) {
    const path = route(url)
    if (path) return path
  }
  return null
}

/** `openInApp` opens a path of the application in place (the router's push). */
export function installLinkHandler(
  target: HTMLElement = document.body,
  openInApp?: (path: string) => void,
): () => void {
  const onClick = (event: MouseEvent) => {
    if (event.defaultPrevented) return
    const anchor = event.target
    if (!(anchor instanceof HTMLAnchorElement)) return
    if (downloadable(anchor)) return
    event.preventDefault()
    const href = anchor.getAttribute('href')
    if (!href || !openable(anchor.href)) return
    const path = openInApp && inAppPath(new URL(anchor.href))
    if (path) {
      openInApp(path)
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
