import { describe, expect, it } from 'vitest'
import { listTime, plainAbstract, tagLine } from './list-format'

describe('listTime', () => {
  const now = new Date(2026, 5, 1)
  it.each([
    ['2026-03-04 05:06:07', '03/04 05:06'],
    ['2025-12-31 23:59:00', '25/12/31 23:59'],
    ['2009-1-2 3:04:00', '09/01/02 03:04'],
    ['', ''],
    ['yesterday', ''],
  ])('%j → %j', (input, output) => {
    expect(listTime(input, now)).toBe(output)
  })
})

describe('tagLine', () => {
  const catalog = [
    { id: 3, tag_name: 'red', count: 1 },
    { id: 7, tag_name: 'blue', count: 2 },
  ]
  it.each([
    ['3,7', 'red · blue'],
    [' 7 , x, 9,3', 'blue · red'],
    ['', ''],
  ])('%j → %j', (input, output) => {
    expect(tagLine(input, catalog)).toBe(output)
  })
  it('gives nothing without a catalog', () => {
    expect(tagLine('3', [])).toBe('')
  })
})

it('plainAbstract strips tags and line breaks', () => {
  expect(plainAbstract('<b>a</b>\r\nb<br/>\nc')).toBe('a b c')
})
