import { describe, expect, it } from 'vitest'
import {
  barBusy,
  barValue,
  formatBytes,
  noteLines,
  percentage,
  statusLine,
} from './update-progress'

describe('formatBytes', () => {
  it.each([
    [0, '0 B'],
    [-5, '0 B'],
    [1023, '1023 B'],
    [1024, '1.0 KB'],
    [1536, '1.5 KB'],
    [1.5 * 1024 * 1024, '1.5 MB'],
    [3 * 1024 ** 3, '3.0 GB'],
    [2048 * 1024 ** 3, '2048.0 GB'],
  ])('%d bytes is %s', (bytes, text) => {
    expect(formatBytes(bytes)).toBe(text)
  })
})

describe('download progress', () => {
  it.each([
    // total, downloaded, percentage, bar, status
    [2048, 1024, 50, 50, '1.0 KB / 2.0 KB （50%） '],
    [1000, 1200, 100, 100, '1.2 KB / 1000 B （100%） '],
    [0, 1536, 0, 88, ' 已下载 1.5 KB （服务器未返回总大小） '],
    [0, 0, 0, 10, ' 正在连接下载源… '],
  ])('total %d, downloaded %d', (total, downloaded, pct, bar, status) => {
    expect(percentage(total, downloaded)).toBe(pct)
    expect(barValue(total, downloaded)).toBe(bar)
    expect(statusLine(total, downloaded)).toBe(status)
  })

  it.each([
    [true, 0, 500, true],
    [true, 1000, 500, true],
    [true, 1000, 1000, false],
    [false, 0, 0, false],
  ])(
    'busy while downloading %s with total %d and %d bytes: %s',
    (downloading, total, done, busy) => {
      expect(barBusy(downloading, total, done)).toBe(busy)
    },
  )
})

it('splits release notes into trimmed non-empty lines', () => {
  expect(noteLines(' 修复 A \r\n\n  新增 B\n ')).toEqual(['修复 A', '新增 B'])
  expect(noteLines(undefined)).toEqual([])
})
