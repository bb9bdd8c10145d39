import { describe, expect, it, vi } from 'vitest'
import { createTypingNotifier, type TypingTarget } from './typing-notifier'

function setup(enabled = true) {
  let clock = 10_000
  const emit = vi.fn()
  const notifier = createTypingNotifier({ enabled: () => enabled, emit, now: () => clock })
  return { notifier, emit, tick: (ms: number) => (clock += ms) }
}

const peer: TypingTarget = { isGroup: false, peerOnline: true, toFromId: 25 }

describe('the typing notification', () => {
  it('goes out on the first keystroke of a quiet period only, with no trailing one', () => {
    const { notifier, emit, tick } = setup()
    for (let i = 0; i < 5; i++) {
      notifier.typed(peer)
      tick(200)
    }
    expect(emit.mock.calls).toEqual([[25]])
    tick(3000 - 1000 - 1) // 2999 ms after the first
    notifier.typed(peer)
    expect(emit).toHaveBeenCalledTimes(1)
    tick(1)
    notifier.typed(peer)
    expect(emit).toHaveBeenCalledTimes(2)
  })

  it.each([
    ['the setting is off', false, peer],
    ['the peer is offline', true, { ...peer, peerOnline: false }],
    ['the conversation is a group', true, { ...peer, isGroup: true }],
  ])('is never sent when %s', (_, enabled, target) => {
    const { notifier, emit } = setup(enabled)
    notifier.typed(target)
    expect(emit).not.toHaveBeenCalled()
  })

  it('starts afresh in another conversation', () => {
    const { notifier, emit } = setup()
    notifier.typed(peer)
    notifier.reset()
    notifier.typed({ ...peer, toFromId: 26 })
    expect(emit.mock.calls).toEqual([[25], [26]])
  })
})
