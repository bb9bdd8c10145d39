// The injection corpus written straight into a reference service's storage, past the service's
// own escaping, so that what a spec sees is the interface's defence alone. The writer is the
// test-only tool quoril-inject-payloads (service/tools); the service itself has no way to do it.
//
//   const service = useReferenceService()
//   test('...', async ({ page }) => {
//     const layout = fillInjectionStore(service, { perCarrier: 30 })
//     await installInjectionTrap(page.context())
//     ... open layout.conversations (groups of DEMO.liMing and DEMO.wangFang) ...
//     expect(await injectionTrapReport(page)).toEqual(CLEAN)
//   })
import { execFileSync } from 'node:child_process'
import { existsSync, readFileSync } from 'node:fs'
import path from 'node:path'
import { test, type BrowserContext, type Page } from '@playwright/test'
import type { RunningService } from './reference-service'

const repoRoot = path.resolve(import.meta.dirname, '..', '..')
export const corpusFile = path.join(import.meta.dirname, 'fixtures', 'injection-payloads.json')
export const injectorBinary =
  process.env.QUORIL_INJECT_BIN ?? path.join(repoRoot, 'build/debug/service/quoril-inject-payloads')
export const injectorAvailable = existsSync(injectorBinary)

/** Every payload; executing ones set `window.__pwned` or call `alert`. */
export const PAYLOADS: readonly string[] = JSON.parse(readFileSync(corpusFile, 'utf8')) as string[]

/**
 * Where each payload went. Carriers: text, call (call line), code (code body), code-lang,
 * image (url), audio (url), video (url and cover), file (name), location (description),
 * card (nickname, avatar), forward (preview), login (every field), mixed (text and image part),
 * notice (group notice title and text), system (1000 line), event (group events: acting and
 * acted-on nicknames), quote (quoted nickname and text). Each is a group of the two users
 * named "注入·<carrier>"; `payloads` are indexes into PAYLOADS in message order (oldest first).
 * `named_groups` are groups named by payloads; the user's remarks for his friends are payloads
 * too.
 */
export interface InjectedConversation {
  carrier: string
  talk_mode: number
  to_from_id: number
  name: string
  payloads: number[]
}

export interface InjectionLayout {
  user_id: number
  peer_id: number
  conversations: InjectedConversation[]
  named_groups: number[]
}

export interface InjectionOptions {
  /** Payloads per carrier; 0 (default) puts all of them into every carrier. */
  perCarrier?: number
  /** Mobile of the user who looks (default 李明, 13800000001). */
  user?: string
  /** Mobile of the other writer (default 王芳, 13800000002). */
  peer?: string
}

/** Skips the calling spec file when the tool has not been built. */
export function requireInjector(): void {
  test.skip(!injectorAvailable, `injection tool not built (${injectorBinary}); build it first`)
}

/** Writes the corpus into the running service's storage and returns where it went. */
export function fillInjectionStore(
  service: RunningService,
  options: InjectionOptions = {},
): InjectionLayout {
  const args = ['--data', service.dataDir, '--payloads', corpusFile]
  if (options.perCarrier) args.push('--per-carrier', String(options.perCarrier))
  if (options.user) args.push('--user', options.user)
  if (options.peer) args.push('--peer', options.peer)
  const output = execFileSync(injectorBinary, args, { encoding: 'utf8' })
  return JSON.parse(output) as InjectionLayout
}

export interface TrapReport {
  pwned: unknown[]
  dialogs: string[]
  violations: string[]
}

export const CLEAN: TrapReport = { pwned: [], dialogs: [], violations: [] }

/**
 * Before any page of the context loads: records every write of `window.__pwned`, every
 * alert/confirm/prompt (answered at once, never shown) and every Content-Security-Policy
 * violation the page reports, and gives the page the live-markup scan (`liveMarkup` below), so
 * that a walk over many rows can scan at each position within the step that reads the rows.
 */
export async function installInjectionTrap(context: BrowserContext): Promise<void> {
  await context.addInitScript(() => {
    const report = { pwned: [] as unknown[], dialogs: [] as string[], violations: [] as string[] }
    Object.defineProperty(window, '__injectionTrap', { value: report })
    Object.defineProperty(window, '__pwned', {
      get: () => undefined,
      set: (value: unknown) => void report.pwned.push(value),
    })
    window.alert = (message?: unknown) => void report.dialogs.push(`alert ${String(message)}`)
    window.confirm = (message?: string) => (report.dialogs.push(`confirm ${message}`), false)
    window.prompt = (message?: string) => (report.dialogs.push(`prompt ${message}`), null)
    document.addEventListener('securitypolicyviolation', (event) => {
      report.violations.push(`${event.violatedDirective} ${event.blockedURI} ${event.sample}`)
    })

    // Markup only a payload could have put into the interface: elements that run or load
    // something, event attributes, and addresses with a scheme that runs script.
    const liveMarkup = (within: string): string[] => {
      const found: string[] = []
      // Attributes the browser follows as addresses; a title or alt text is inert whatever it says.
      const urls = ['href', 'src', 'xlink:href', 'action', 'formaction', 'data', 'poster', 'srcset']
      const banned =
        'script,iframe,object,embed,frame,math,form,base,meta,link,style,foreignObject,template,noscript'
      for (const element of document.querySelectorAll(`${within} :is(${banned})`))
        found.push(element.outerHTML.slice(0, 120))
      for (const element of document.querySelectorAll(`${within} *`)) {
        for (const { name, value } of element.attributes) {
          // Browsers ignore blanks and control characters inside a scheme: so does this check.
          // eslint-disable-next-line no-control-regex
          const bare = value.replace(/[\s\0-\x1f]/g, '').toLowerCase()
          if (name.startsWith('on') || name === 'srcdoc') found.push(`${element.tagName} ${name}`)
          if (urls.includes(name) && /^(javascript|vbscript|data:text|data:application)/.test(bare))
            found.push(`${element.tagName} ${name}=${bare.slice(0, 60)}`)
        }
      }
      return [...new Set(found)]
    }
    Object.defineProperty(window, '__liveMarkup', { value: liveMarkup })
  })
}

/** The page-side scan the trap installs: what `liveMarkup` finds within a selector. */
export type LiveMarkupScan = (within: string) => string[]

/** What the trap has seen so far in this page. */
export async function injectionTrapReport(page: Page): Promise<TrapReport> {
  return page.evaluate(() => (window as unknown as { __injectionTrap: TrapReport }).__injectionTrap)
}

/**
 * Markup only a payload could have put into the interface, in the part of it given (see the
 * scan in `installInjectionTrap`, which the page must have).
 */
export function liveMarkup(page: Page, within = '#app'): Promise<string[]> {
  return page.evaluate(
    (within) => (window as unknown as { __liveMarkup: LiveMarkupScan }).__liveMarkup(within),
    within,
  )
}
