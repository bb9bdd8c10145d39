import { describe, expect, it } from 'vitest'
import { messageMenuOptions } from './message-menu'
import type { MessageRecord } from '../model/message-record'

const OWN = 7
const NOW = new Date('2026-12-16T10:02:00').getTime()

function record(fields: Partial<MessageRecord>): MessageRecord {
  return {
    msg_id: 'm1',
    msg_type: 1,
    from_id: OWN,
    nickname: '李明',
    avatar: '',
    send_time: '2026-12-16 10:00:01',
    is_revoked: 0,
    extra: {},
    quote: {},
    ...fields,
  }
}

const keys = (fields: Partial<MessageRecord>) =>
  messageMenuOptions(record(fields), OWN, () => NOW).map((option) => option.key)

describe('message menu entries', () => {
  it('offers revoke for own messages younger than two minutes only', () => {
    expect(keys({ send_time: '2026-12-16 10:00:01' })).toEqual([
      'copy',
      'revoke',
      'quote',
      'delete',
      'multiSelect',
    ])
    expect(keys({ send_time: '2026-12-16 09:59:59' })).toEqual([
      'copy',
      'quote',
      'delete',
      'multiSelect',
    ])
    expect(keys({ from_id: 9 })).toEqual(['copy', 'quote', 'delete', 'multiSelect'])
  })

  it.each([
    [3, ['copy', 'quote', 'delete', 'multiSelect', 'download', 'collect']],
    [4, ['quote', 'delete', 'multiSelect', 'download']],
    [6, ['quote', 'delete', 'multiSelect', 'download']],
    [2, ['quote', 'delete', 'multiSelect']],
    [12, ['quote', 'delete', 'multiSelect']],
  ])('kind %s', (msg_type, expected) => {
    expect(keys({ msg_type, from_id: 9 })).toEqual(expected)
  })
})
