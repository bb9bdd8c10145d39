import { describe, expect, it, vi } from 'vitest'
import { decodeEntities } from './entities'
import { imageSizeFromUrl } from './message-body'
import {
  isCallLine,
  isSystemLine,
  messageSummary,
  newClientMsgId,
  parseMessage,
  type WireMessageRecord,
} from './message-record'
import { normalizeSession } from './session-record'

const wire = (fields: Partial<WireMessageRecord>): WireMessageRecord => ({
  msg_id: 'm1',
  msg_type: 1,
  from_id: 7,
  nickname: 'Ann',
  avatar: '',
  send_time: '2026-03-15 09:00:00',
  is_revoked: 0,
  ...fields,
})

describe('session records', () => {
  it('recomputes the key and lays the defaults under the given fields', () => {
    const session = normalizeSession(
      { talk_mode: 2, to_from_id: 9, index_name: '1_1', unread_num: '4', remark: null },
      () => new Date(2026, 2, 15, 9, 8).getTime(),
    )
    expect(session).toEqual({
      talk_mode: 2,
      to_from_id: 9,
      index_name: '2_9',
      name: '未设置',
      remark: '',
      avatar: '',
      is_top: 2,
      is_disturb: 2,
      is_robot: 2,
      unread_num: 4,
      content: '...',
      msg_text: '',
      draft_text: '',
      updated_at: '2026-03-15 09:08',
    })
  })
})

describe('message records', () => {
  it('parses body and quote, and reads what does not parse as empty', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {})
    const good = parseMessage(
      wire({ extra: '{"content":"hi"}', quote: '{"quote_id":"q","content":"x"}' }),
    )
    expect(good.extra).toEqual({ content: 'hi' })
    expect(good.quote).toMatchObject({ quote_id: 'q' })
    for (const extra of ['{broken', '[1,2]', '5', undefined, null, '']) {
      expect(parseMessage(wire({ extra, quote: undefined }))).toMatchObject({
        extra: {},
        quote: {},
      })
    }
    // the realtime channel may hand over an object already
    expect(parseMessage(wire({ extra: { url: 'a' } })).extra).toEqual({ url: 'a' })
  })

  it('summarises text without its inline images and every other kind by its kind', () => {
    const text = {
      msg_type: 1,
      extra: { content: 'hi <img src="e.png" alt="[笑]"> there &lt;b&gt;' },
    }
    expect(messageSummary(text)).toBe('hi  there &lt;b&gt;')
    expect(messageSummary({ msg_type: 3, extra: {} })).toBe('[图片消息]')
    expect(messageSummary({ msg_type: 1104, extra: {} })).toBe('[踢出群消息]')
    expect(messageSummary({ msg_type: 4242, extra: {} })).toBe('[未知消息]')
  })

  it.each([
    [1, '  视频通话 00:42', true],
    [1000, '语音通话 已取消', true],
    [1, '通话视频 00:42', false],
    [2, '视频通话', false],
  ])('kind %i with "%s" is a call line: %s', (msg_type, content, expected) => {
    expect(isCallLine({ msg_type, extra: { content } })).toBe(expected)
  })

  it('draws system kinds and messages of the system as lines, call lines as bubbles', () => {
    expect(isSystemLine({ msg_type: 1000, from_id: 3, extra: { content: '视频通话 1:00' } })).toBe(
      false,
    )
    expect(isSystemLine({ msg_type: 1000, from_id: 3, extra: { content: 'hello' } })).toBe(true)
    expect(isSystemLine({ msg_type: 1, from_id: 0, extra: { content: 'hello' } })).toBe(true)
    expect(isSystemLine({ msg_type: 1, from_id: 3, extra: { content: 'hello' } })).toBe(false)
  })

  it('decodes entities once and leaves unknown ones as written', () => {
    expect(decodeEntities('&#34;a&#x41;&quot; &bogus; &#0; &amp;lt;')).toBe(
      '"aA" &bogus; &#0; &lt;',
    )
  })

  it('gives 32 lowercase hexadecimal digits as client ids, new each time', () => {
    const id = newClientMsgId()
    expect(id).toMatch(/^[0-9a-f]{32}$/)
    expect(id[12]).toBe('4')
    expect(newClientMsgId()).not.toBe(id)
  })

  it.each([
    ['https://f/a/1200x800.png', { width: 1200, height: 800 }],
    ['https://f/a/img_640x480.jpg?x=1x2.', { width: 640, height: 480 }],
    ['https://f/a/photo.png', { width: 0, height: 0 }],
  ])('image size of %s', (url, size) => {
    expect(imageSizeFromUrl(url)).toEqual(size)
  })
})
