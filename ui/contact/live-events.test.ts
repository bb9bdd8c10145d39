import { createPinia, setActivePinia } from 'pinia'
import { beforeEach, describe, expect, it } from 'vitest'
import { useUserStore } from '@/core/user-store'
import {
  createContactApplyHandler,
  createGroupApplyHandler,
  type InAppNotice,
} from './application-events'
import { createPresenceHandler } from './presence-event'
import { usePresenceStore } from './presence-store'

beforeEach(() => setActivePinia(createPinia()))

describe('presence events', () => {
  it.each([
    [{ user_id: 5, status: 1 }, true],
    [{ user_id: 5, status: 2 }, false],
    [{ user_id: '5', status: '1' }, true],
    [{ user_id: 5 }, false],
  ])('%o records %s', (payload, online) => {
    const presence = usePresenceStore()
    createPresenceHandler(presence)(payload)
    expect(presence.isPeerOnline(5)).toBe(online)
  })

  it.each([[{ user_id: 0, status: 1 }], [{ status: 1 }], [null], [{ user_id: 'x', status: 1 }]])(
    '%o is ignored',
    (payload) => {
      const presence = usePresenceStore()
      createPresenceHandler(presence)(payload)
      expect(presence.onlineByUserId).toEqual({})
    },
  )
})

describe('applications', () => {
  it('a friend application is announced with its words as given and lights the contacts dot', () => {
    const user = useUserStore()
    const shown: InAppNotice[] = []
    createContactApplyHandler({ user, notify: (notice) => shown.push(notice) })({
      remark: '<b>你好</b>',
      nickname: 'Eve',
      apply_time: '2026-03-15 10:00:00',
    })
    expect(shown).toEqual([
      {
        title: '好友申请通知',
        content: '<b>你好</b>',
        description: '申请人: Eve',
        meta: '2026-03-15 10:00:00',
      },
    ])
    expect(user.isContactApply).toBe(true)
    expect(user.isGroupApply).toBe(false)
  })

  it('a group application is announced and lights the contacts dot', () => {
    const user = useUserStore()
    const shown: InAppNotice[] = []
    createGroupApplyHandler({ user, notify: (notice) => shown.push(notice) })()
    expect(shown).toEqual([{ title: '入群申请通知', content: '有新的入群申请，请注意查收' }])
    expect(user.isGroupApply).toBe(true)
  })
})
