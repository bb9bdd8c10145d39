import { createPinia, setActivePinia } from 'pinia'
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { fetchContactOnlineStatus } from './api'
import { refreshUsersPresence } from './presence-refresh'
import { usePresenceStore } from './presence-store'

vi.mock('./api', () => ({ fetchContactOnlineStatus: vi.fn() }))

beforeEach(() => setActivePinia(createPinia()))

describe('presence', () => {
  it('records states by user id; unknown users and user 0 stay unknown', () => {
    const presence = usePresenceStore()
    expect(presence.isPeerOnline(4)).toBeUndefined()
    presence.setContactPresence(0, true)
    presence.setContactPresence(4, true)
    presence.setContactPresence(4, false)
    expect(presence.onlineByUserId).toEqual({ 4: false })
  })

  it('asks ten at a time, the next ten only when the whole batch answered, and keeps failures silent', async () => {
    const answers: ((reply: unknown) => void)[] = []
    vi.mocked(fetchContactOnlineStatus).mockImplementation(
      () =>
        new Promise((resolve, reject) =>
          answers.push((reply) => (reply ? resolve(reply as never) : reject(new Error('down')))),
        ),
    )
    const presence = usePresenceStore()
    presence.setContactPresence(3, true)
    const done = refreshUsersPresence(Array.from({ length: 23 }, (_, i) => i + 1))
    await vi.waitFor(() => expect(answers).toHaveLength(10))
    answers.slice(0, 9).forEach((answer, i) => answer(i === 2 ? undefined : { online_status: 'Y' }))
    await new Promise((resolve) => setTimeout(resolve, 0))
    expect(answers).toHaveLength(10)
    answers[9]({ online_status: 'N' })
    await vi.waitFor(() => expect(answers).toHaveLength(20))
    answers.slice(10).forEach((answer) => answer({}))
    await vi.waitFor(() => expect(answers).toHaveLength(23))
    answers.slice(20).forEach((answer) => answer({ online_status: 'Y' }))
    await done
    expect(presence.isPeerOnline(1)).toBe(true)
    expect(presence.isPeerOnline(3)).toBe(true) // its request failed: still what was known
    expect(presence.isPeerOnline(10)).toBe(false)
    expect(presence.isPeerOnline(15)).toBe(false) // an answer without "Y" means offline
    expect(presence.isPeerOnline(23)).toBe(true)
  })
})
