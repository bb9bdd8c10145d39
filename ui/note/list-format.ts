// Texts of the notes list and panels, from the records as the service sends them.
import type { TagRecord } from './records'

const pad = (n: number) => String(n).padStart(2, '0')

/** "MM/DD HH:mm" this year, "YY/MM/DD HH:mm" otherwise; empty for an empty or unreadable time. */
export function listTime(text: string, now: Date = new Date()): string {
  const match = /^(\d{4})-(\d{1,2})-(\d{1,2})[ T](\d{1,2}):(\d{1,2})/.exec(text.trim())
  if (!match) return ''
  const [, year, month, day, hour, minute] = match.map(Number)
  const time = `${pad(month)}/${pad(day)} ${pad(hour)}:${pad(minute)}`
  return year === now.getFullYear() ? time : `${pad(year % 100)}/${time}`
}

/** Tag ids as "3,7" → "name · name", skipping what is not a number or not in the catalog. */
export function tagLine(tagsId: string, catalog: readonly TagRecord[]): string {
  if (!tagsId || catalog.length === 0) return ''
  const names = new Map(catalog.map((tag) => [tag.id, tag.tag_name]))
  return tagsId
    .split(',')
    .map((piece) => Number.parseInt(piece.trim(), 10))
    .filter((id) => Number.isFinite(id))
    .map((id) => names.get(id))
    .filter((name): name is string => Boolean(name))
    .join(' · ')
}

/** The label of a category or tag in a menu: its count in parentheses unless it is 0. */
export function countedLabel(name: string, count: number): string {
  return count ? `${name}(${count})` : name
}

/** An abstract as one plain line: no tags, no line breaks. */
export function plainAbstract(text: string): string {
  return text
    .replace(/<[^>]*>/g, '')
    .replace(/[\r\n]+/g, ' ')
    .trim()
}

/** The badge of an attachment: the text after the name's last dot. */
export function fileExtension(name: string): string {
  const dot = name.lastIndexOf('.')
  return dot >= 0 ? name.slice(dot + 1) : ''
}
