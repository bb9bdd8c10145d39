// Clicks on anchors: message links (alt "link") go to the system's handler in the shell; every
// other anchor opens in a new browsing context. The shell's opener refuses anything but http,
// https, mailto and tel.
import { invoke, isDesktop } from './bridge'

export function installLinkHandler(target: HTMLElement = document.body): () => void {
  const onClick = (event: MouseEvent) => {
    const anchor = event.target
    if (!(anchor instanceof HTMLAnchorElement)) return
    event.preventDefault()
    const href = anchor.getAttribute('href')
    if (!href) return
    if (isDesktop() && anchor.getAttribute('alt') === 'link') {
      invoke('plugin:opener|open_url', { url: anchor.href }).catch((error) => console.error(error))
    } else {
      window.open(anchor.href, '_blank')
    }
  }
  target.addEventListener('click', onClick)
  return () => target.removeEventListener('click', onClick)
}
