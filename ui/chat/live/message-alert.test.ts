import { describe, expect, it, vi } from 'vitest'
import { createMessageAlert, type ArrivedMessage } from './message-alert'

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
    createMessageAlert({ settings, playTone, showNotice, openConversation: vi.fn() })(message)
    expect(playTone).toHaveBeenCalledTimes(tone ? 1 : 0)
    expect(showNotice).toHaveBeenCalledTimes(notice ? 1 : 0)
  })

  it('a click on the notification opens its conversation', () => {
    const showNotice = vi.fn()
    const openConversation = vi.fn()
    createMessageAlert({ settings: on, playTone: vi.fn(), showNotice, openConversation })({
      ...peer,
      key: '2_7',
    })
    expect(showNotice).toHaveBeenCalledWith(expect.objectContaining({ tag: '2_7' }))
    showNotice.mock.calls[0][0].onClick()
    expect(openConversation).toHaveBeenCalledWith('2_7')
  })
})
