import { describe, expect, it } from 'vitest'
import { bubbleTime, listTime, nowText } from './time-text'

// Local times, so that the cases read the same in every time zone.
const at = (y: number, mo: number, d: number, h: number, mi: number, s = 0) =>
  new Date(y, mo - 1, d, h, mi, s).getTime()
const clock = (instant: number) => () => instant

describe('time texts', () => {
  const now = clock(at(2026, 3, 15, 9, 8, 30))

  it('writes the now text to the minute', () => {
    expect(nowText(now)).toBe('2026-03-15 09:08')
  })

  it.each([
    [undefined, ''],
    ['not a time', ''],
    ['2026-03-15 09:08:00', '刚刚'],
    ['2026-03-15 09:01:10', '7分钟前'],
    // calendar fields, not elapsed time: another clock hour shows the time
    ['2026-03-15 08:59', '08:59'],
    ['2026-03-14 23:59', '昨天 23:59'],
    ['2026-03-13 10:00', '前天 10:00'],
    ['2026-03-12 10:00', '03/12'],
    ['2026-02-28 10:00', '02/28'],
    ['2025-12-31 23:59', '2025/12/31'],
    ['2026-03-15 09:09', '2026/03/15'],
    [String(at(2026, 3, 15, 9, 1, 10) / 1000), '7分钟前'],
  ])('list time of %s is "%s"', (text, expected) => {
    expect(listTime(text, now)).toBe(expected)
  })

  it('list time does not call the last day of the old year yesterday', () => {
    expect(listTime('2025-12-31 23:58', clock(at(2026, 1, 1, 0, 5)))).toBe('2025/12/31')
  })

  it.each([
    [at(2026, 3, 15, 9, 8, 0), '刚刚'],
    [at(2026, 3, 15, 9, 6, 29), '2分钟前'],
    [at(2026, 3, 15, 6, 8), '06:08'],
    [at(2026, 3, 14, 23, 0), '昨天 23:00'],
    // 40 hours ago is the day before yesterday: a date, not "yesterday"
    [at(2026, 3, 13, 17, 8, 30), '03/13 17:08'],
    [at(2026, 1, 5, 10, 0), '01/05 10:00'],
    [at(2025, 12, 31, 23, 59), '2025/12/31 23:59'],
  ])('bubble time of %i is "%s"', (instant, expected) => {
    expect(bubbleTime(instant, now)).toBe(expected)
  })

  it('bubble time calls the previous day yesterday across the year boundary', () => {
    expect(bubbleTime(at(2025, 12, 31, 23, 0), clock(at(2026, 1, 1, 0, 30)))).toBe('昨天 23:00')
  })
})
