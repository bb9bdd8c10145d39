// The time texts of the session list and the message bubbles. Every function takes the clock so
// that the texts can be checked at any moment, including day and year boundaries.
import dayjs, { type Dayjs } from 'dayjs'
import 'dayjs/locale/zh-cn'

dayjs.locale('zh-cn')

export type Now = () => number
export const systemNow: Now = () => Date.now()

/** Local time to the minute: updated_at of sessions and send_time of records made here. */
export function nowText(now: Now = systemNow): string {
  return dayjs(now()).format('YYYY-MM-DD HH:mm')
}

/** A local date-time text, or a Unix time in seconds when the text is digits only. */
function readTime(text: string): Dayjs | undefined {
  const time = /^[1-9]\d*$/.test(text) ? dayjs.unix(Number(text)) : dayjs(text.replace(/-/g, '/'))
  return time.isValid() ? time : undefined
}

/** The relative text at the right of a session; it compares calendar fields, not elapsed time. */
export function listTime(text: string | undefined, now: Now = systemNow): string {
  if (!text) return ''
  const time = readTime(text)
  if (!time) return ''
  const current = dayjs(now())
  if (time.isAfter(current) || time.year() !== current.year()) return time.format('YYYY/MM/DD')
  if (time.month() !== current.month()) return time.format('MM/DD')
  if (time.date() !== current.date()) {
    const daysBefore = current.date() - time.date()
    if (daysBefore === 1) return `昨天 ${time.format('HH:mm')}`
    if (daysBefore === 2) return `前天 ${time.format('HH:mm')}`
    return time.format('MM/DD')
  }
  if (time.hour() !== current.hour()) return time.format('HH:mm')
  const minutes = Math.abs(current.minute() - time.minute())
  return minutes === 0 ? '刚刚' : `${minutes}分钟前`
}

/** The text next to a sender's name; it measures elapsed time first, then calendar days. */
export function bubbleTime(instant: number, now: Now = systemNow): string {
  const current = dayjs(now())
  const time = dayjs(instant)
  const seconds = Math.floor((current.valueOf() - instant) / 1000)
  if (seconds < 60) return '刚刚'
  const minutes = Math.floor(seconds / 60)
  if (minutes < 60) return `${minutes}分钟前`
  if (time.isSame(current, 'day')) return time.format('HH:mm')
  // "Yesterday" only for the previous calendar day: a message from the day before yesterday is
  // less than 48 hours old in the small hours, but calling it yesterday would misdate it.
  if (time.isSame(current.subtract(1, 'day'), 'day')) return `昨天 ${time.format('HH:mm')}`
  if (time.year() === current.year()) return time.format('MM/DD HH:mm')
  return time.format('YYYY/MM/DD HH:mm')
}

/** The instant of a local date-time text (or Unix seconds); NaN when unreadable. */
export function timeInstant(sendTime: string): number {
  const time = readTime(sendTime)
  return time ? time.valueOf() : Number.NaN
}
