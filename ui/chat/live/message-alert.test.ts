import { describe, expect, it, vi } from 'vitest'
import {
  NOTICE_QUIET_MS,
  TONE_QUIET_MS,
  createMessageAlert,
  type ArrivedMessage,
} from './message-alert'

const peer: ArrivedMessage = { key: '1_2', own: false, open: false, disturb: false }
const on = { isNotify: true, isPromptTone: true, isLeaveWeb: false }

describe('the signals of an arrived message', () => {
  it.each([
    ['a peer, conversation not open', peer, on, true, true],
    ['a peer, open conversation, window shown', { ...peer, open: true }, on, false, false],
    [
      'a peer, open conversation, window hidden',
      { ...peer, open: true },
      { ...on, isLeaveWeb: true },
      true,
      true,
    ],
    ['the user himself', { ...peer, own: true }, { ...on, isLeaveWeb: true }, false, false],
    [
      'a conversation on do-not-disturb',
      { ...peer, disturb: true },
      { ...on, isLeaveWeb: true },
      false,
      false,
    ],
    ['notifications switched off', peer, { ...on, isNotify: false }, true, false],
    ['the tone switched off', peer, { ...on, isPromptTone: false }, false, true],
  ])('%s', (_, message, settings, tone, notice) => {
    const playTone = vi.fn()
    const showNotice = vi.fn()
    createMessageAlert({ settings, playTone, showNotice, openConversation: vi.fn(), now: () => 0 })(
      message,
    )
    expect(playTone).toHaveBeenCalledTimes(tone ? 1 : 0)
    expect(showNotice).toHaveBeenCalledTimes(notice ? 1 : 0)
  })

  it('a click on the notification opens its conversation', () => {
    const showNotice = vi.fn()
    const openConversation = vi.fn()
    createMessageAlert({
      settings: on,
      playTone: vi.fn(),
      showNotice,
      openConversation,
      now: () => 0,
    })({
      ...peer,
      key: '2_7',
    })
    expect(showNotice).toHaveBeenCalledWith(expect.objectContaining({ tag: '2_7' }))
    showNotice.mock.calls[0][0].onClick()
    expect(openConversation).toHaveBeenCalledWith('2_7')
  })

  it('a burst sounds once and notifies once per conversation until things quiet down', () => {
    let clock = 1000
    const playTone = vi.fn()
    const showNotice = vi.fn()
    const alert = createMessageAlert({
      settings: on,
      playTone,
      showNotice,
      openConversation: vi.fn(),
      now: () => clock,
    })
    for (let i = 0; i < 20; i++) alert({ ...peer, key: i % 2 ? '1_2' : '2_7' })
    expect(playTone).toHaveBeenCalledTimes(1)
    expect(showNotice.mock.calls.map(([notice]) => notice.tag)).toEqual(['2_7', '1_2'])
    clock += TONE_QUIET_MS
    alert(peer)
    expect(playTone).toHaveBeenCalledTimes(2)
    expect(showNotice).toHaveBeenCalledTimes(2)
    clock += NOTICE_QUIET_MS - TONE_QUIET_MS
    alert(peer)
    expect(showNotice).toHaveBeenCalledTimes(3)
  })
})
