import { describe, expect, it } from 'vitest'
import { DeliveryStatus, type MessageRecord } from '../model/message-record'
import { RECENT_PAGES, keepUnchanged, recentPage, rememberPage } from './recent-pages'

const record = (id: string, content = id, status: number = DeliveryStatus.Sent): MessageRecord => ({
  msg_id: id,
  msg_type: 1,
  from_id: 2,
  nickname: 'Ann',
  avatar: '',
  send_time: '2026-12-16 10:00:00',
  is_revoked: 0,
  extra: { content },
  quote: {},
  status,
})
const ids = (records: readonly MessageRecord[] | undefined) => records?.map((r) => r.msg_id)

describe('the pages of recently left conversations', () => {
  it('keeps the newest delivered records only, and forgets a conversation left empty', () => {
    const shown = [
      record('1'),
      record('2'),
      record('3'),
      record('4', '', DeliveryStatus.Sending),
      record('5', '', DeliveryStatus.Failed),
    ]
    rememberPage('1_2', shown, 2)
    expect(ids(recentPage('1_2'))).toEqual(['2', '3'])
    rememberPage('1_2', [], 2)
    expect(recentPage('1_2')).toBeUndefined()
  })

  it('holds the last conversations left, forgetting the longest unvisited', () => {
    const keys = Array.from({ length: RECENT_PAGES + 2 }, (_, i) => `1_${i}`)
    for (const key of keys) rememberPage(key, [record(key)], 30)
    // Going back to the oldest kept one makes it the newest again.
    rememberPage(keys[2], [record('again')], 30)
    rememberPage('1_last', [record('last')], 30)
    const kept = keys.filter((key) => recentPage(key))
    expect(kept).toEqual([keys[2], ...keys.slice(4)])
    expect(kept.length + 1).toBe(RECENT_PAGES)
  })
})

describe('a fresh page over the records shown', () => {
  it('reuses the shown record when it did not change and takes the fresh one when it did', () => {
    const shown = [record('1'), record('2'), record('3')]
    const fresh = [
      record('1'),
      { ...record('2'), is_revoked: 1 },
      record('3', 'edited'),
      record('4'),
    ]
    const merged = keepUnchanged(fresh, shown)
    expect(merged.map((r, i) => r === shown[i])).toEqual([true, false, false, false])
    expect(merged.slice(1)).toEqual(fresh.slice(1))
  })
})
