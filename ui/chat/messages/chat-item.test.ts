import { describe, expect, it } from 'vitest'
import type { MessageRecord } from '../model/message-record'
import { toChatItem } from './chat-item'

const OWN = 7

function record(fields: Partial<MessageRecord>): MessageRecord {
  return {
    msg_id: 'm1',
    msg_type: 1,
    from_id: 9,
    nickname: '张三',
    avatar: '',
    send_time: '2026-12-16 10:00:00',
    is_revoked: 0,
    extra: { content: 'hi' },
    quote: {},
    status: 1,
    ...fields,
  }
}

describe('record to chat item', () => {
  it.each([
    ['revoked text', { is_revoked: 1 }, 'system', 'SysTextMessage'],
    [
      'revoked picture',
      { is_revoked: 1, msg_type: 3, extra: { url: 'a.png' } },
      'system',
      'SysTextMessage',
    ],
    ['text from the system', { from_id: 0 }, 'system', 'TextMessage'],
    ['system text', { msg_type: 1000 }, 'system', 'SysTextMessage'],
    [
      'system call line',
      { msg_type: 1000, extra: { content: ' 视频通话 00:12' } },
      'bubble',
      'RtcCallLineMessage',
    ],
    [
      'call line from the system account',
      { from_id: 0, extra: { content: '语音通话 已取消' } },
      'bubble',
      'RtcCallLineMessage',
    ],
    [
      'words of a call in the other order',
      { extra: { content: '通话视频' } },
      'bubble',
      'TextMessage',
    ],
    ['group event', { msg_type: 1102 }, 'system', 'SysTextTplMessage'],
    ['revoke notice has no view', { msg_type: 1105 }, 'system', 'UnknownMessage'],
    ['dismissal has no view', { msg_type: 1106 }, 'system', 'UnknownMessage'],
    ['location', { msg_type: 7 }, 'bubble', 'UnknownMessage'],
    ['card', { msg_type: 8 }, 'bubble', 'UnknownMessage'],
    ['vote', { msg_type: 11 }, 'bubble', 'VoteMessage'],
    ['kind from a newer service', { msg_type: 42 }, 'bubble', 'UnknownMessage'],
    ['code', { msg_type: 2 }, 'bubble', 'CodeMessage'],
    ['group notice', { msg_type: 13 }, 'bubble', 'GroupNoticeMessage'],
  ] as const)('%s', (_, fields, placement, view) => {
    const item = toChatItem(record(fields), OWN)
    expect(item.placement).toBe(placement)
    expect(item.view).toBe(view)
  })

  it('shows a revoked message as the revoked line, whatever it was', () => {
    const item = toChatItem(record({ is_revoked: 1, from_id: OWN }), OWN)
    expect(item).toMatchObject({ role: 'system', type: 'text', text: '此消息已被撤回' })
  })

  it('puts own messages on the user side, and none in a forwarded list', () => {
    expect(toChatItem(record({ from_id: OWN }), OWN).role).toBe('user')
    expect(toChatItem(record({ from_id: 9 }), OWN).role).toBe('assistant')
    expect(toChatItem(record({ from_id: OWN }), 0).role).toBe('assistant')
    const ownCall = record({ from_id: OWN, msg_type: 1000, extra: { content: '语音通话 00:03' } })
    expect(toChatItem(ownCall, OWN).role).toBe('user')
  })

  it('carries the delivery state and the quote', () => {
    const items = [2, 3, 1, undefined].map((status) => toChatItem(record({ status }), OWN))
    expect(items.map((item) => item.placement === 'bubble' && item.status)).toEqual([
      'sending',
      'error',
      'sent',
      'sent',
    ])
    const quoted = toChatItem(record({ quote: { quote_id: 'q1', content: '原文' } }), OWN)
    expect(quoted).toMatchObject({ quote: { quote_id: 'q1', content: '原文' } })
    // The service escapes the quoted text; the line shows the characters, never markup.
    const escaped = toChatItem(
      record({ quote: { quote_id: 'q2', content: '&lt;b&gt;粗&lt;/b&gt; &amp;amp; &#39;' } }),
      OWN,
    )
    expect(escaped).toMatchObject({ quote: { content: "<b>粗</b> &amp; '" } })
    const partial = toChatItem(record({ quote: { nickname: 'x' } }), OWN)
    expect(partial).toMatchObject({ quote: { quote_id: '', content: '' } })
    expect(toChatItem(record({}), OWN)).toMatchObject({ quote: undefined })
  })
})
