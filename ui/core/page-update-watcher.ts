// Browser only: tells the user when a newer build of the interface has been deployed, by comparing
// the hashed entry script of the served page with the one this page was loaded from.
import type { Clock } from './api-client'
import { systemClock } from './api-client'

const ENTRY_PREFIX = '/assets/index-'

function entryScriptUrl(doc: Document): string | null {
  for (const script of Array.from(doc.querySelectorAll('script[src]'))) {
    if (script.getAttribute('src')?.startsWith(ENTRY_PREFIX))
      return (script as HTMLScriptElement).src
  }
  return null
}

export interface PageUpdateDeps {
  fetch?: typeof fetch
  clock?: Clock
  confirm?: (text: string) => boolean
  reload?: () => void
}

export function startPageUpdateWatcher(intervalMs: number, deps: PageUpdateDeps = {}): () => void {
  const current = entryScriptUrl(document)
  if (!current) return () => {}
  const doFetch = deps.fetch ?? ((input, init) => globalThis.fetch(input, init))
  const clock = deps.clock ?? systemClock
  const confirm = deps.confirm ?? ((text) => window.confirm(text))
  const reload = deps.reload ?? (() => window.location.reload())

  let handle: unknown
  let stopped = false

  const check = async () => {
    try {
      const response = await doFetch(window.location.href, { cache: 'no-store' })
      const html = await response.text()
      const served = new DOMParser().parseFromString(html, 'text/html')
      const script = Array.from(served.querySelectorAll('script[src]')).find((el) =>
        el.getAttribute('src')?.startsWith(ENTRY_PREFIX),
      )
      if (!script) return
      const latest = new URL(script.getAttribute('src') ?? '', window.location.href).href
      if (latest !== current && confirm('检测到页面有更新，是否立即刷新以获取最新版本？')) reload()
    } catch (error) {
      console.warn('[page-update] check failed', error)
    }
  }

  const schedule = () => {
    handle = clock.setTimeout(async () => {
      await check()
      if (!stopped) schedule()
    }, intervalMs)
  }
  schedule()

  return () => {
    stopped = true
    clock.clearTimeout(handle)
  }
}
