// A file the service stores: the absolute address of its stored path, and its size for people.
import { settings } from './settings'

/**
 * Addresses already absolute (any http or https, blob:, data:) stay; //host/... takes the page's
 * scheme; a path goes under the service's base address.
 */
export function fileAddress(
  path: string,
  base: string = settings.apiBaseUrl,
  pageScheme: string = location.protocol,
): string {
  const text = path.trim()
  if (text === '') return ''
  if (/^(https?:\/\/|blob:|data:)/i.test(text)) return text
  if (text.startsWith('//')) return `${pageScheme}${text}`
  const root = base.replace(/\/+$/, '')
  return text.startsWith('/') ? `${root}${text}` : `${root}/${text.replace(/^\/+/, '')}`
}

const UNITS = ['Bytes', 'KB', 'MB', 'GB', 'TB', 'PB', 'EB', 'ZB', 'YB']

/** A byte count in steps of 1000 with two decimals: 1536 is "1.54KB", 999 is "999.00Bytes". */
export function sizeText(bytes: number | null | undefined): string {
  if (!bytes) return '0'
  let n = 0
  while (n < UNITS.length - 1 && bytes >= 1000 ** (n + 1)) n++
  return `${(bytes / 1000 ** n).toFixed(2)}${UNITS[n]}`
}
