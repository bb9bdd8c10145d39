import { createPinia, setActivePinia } from 'pinia'
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { bus } from '@/core/event-bus'
import { ApiError } from '@/core/api-error'
import * as api from '../api'
import { useDialogueStore } from '../conversation/dialogue-store'
import { useEditorDraftStore } from '../composer/editor-draft-store'
import { contactPort } from '../model/contact-port'
import { searchSessions } from './session-search'
import { normalizeSession } from '../model/session-record'
import { LoadStatus, useTalkStore } from './talk-store'

vi.mock('../api', () => ({
  fetchTalkSessionList: vi.fn(),
  fetchTalkSessionCreate: vi.fn(),
  fetchTalkSessionDelete: vi.fn(),
  fetchTalkSessionTop: vi.fn(),
  fetchTalkSessionDisturb: vi.fn(),
  fetchTalkSessionClearUnreadNum: vi.fn(),
}))

const mocked = <T extends (...args: never[]) => unknown>(fn: T) => vi.mocked(fn)
const session = (fields: Record<string, unknown>) => normalizeSession(fields)
const keys = (items: { index_name: string }[]) => items.map((item) => item.index_name)

beforeEach(() => {
  localStorage.clear()
  setActivePinia(createPinia())
  window.$message = { error: vi.fn(), warning: vi.fn(), success: vi.fn() } as never
  contactPort.provide(port)
})

const port = {
  isPeerOnline: () => undefined,
  refreshPresence: vi.fn(async () => {}),
  loadMotto: async () => '',
  loadGroup: async () => ({}),
}

describe('loading the list', () => {
  it('orders by last activity only, normalizes keys, copies drafts and asks peers presence', async () => {
    useEditorDraftStore().items['1_5'] = JSON.stringify({ text: 'half a thought', ops: [] })
    mocked(api.fetchTalkSessionList).mockResolvedValue({
      items: [
        { talk_mode: 2, to_from_id: 9, is_top: 1, updated_at: '2026-03-01 10:00:00' },
        { talk_mode: 1, to_from_id: 5, index_name: 'x', updated_at: '2026-03-03 10:00:00' },
        { talk_mode: 1, to_from_id: 6, updated_at: '2026-03-02 10:00:00' },
        { talk_mode: 1, to_from_id: 0, updated_at: '2026-02-02 10:00:00' },
      ],
    })
    const talk = useTalkStore()
    await talk.loadTalkList()
    // the pinned group is older, so it stays behind the unpinned rows
    expect(keys(talk.items)).toEqual(['1_5', '1_6', '2_9', '1_0'])
    expect(talk.loadStatus).toBe(LoadStatus.Loaded)
    expect(talk.items[0].draft_text).toBe('half a thought')
    // the private peers only, in list order
    expect(port.refreshPresence).toHaveBeenCalledWith([5, 6])

    // after a navigation only the peers not known yet; none at all when every one is known
    const known = new Map([[5, false]])
    contactPort.provide({ ...port, isPeerOnline: (id: number) => known.get(id) })
    port.refreshPresence.mockClear()
    await talk.refreshSessionFriendsPresence(true)
    expect(port.refreshPresence).toHaveBeenCalledWith([6])
    known.set(6, true)
    await talk.refreshSessionFriendsPresence(true)
    expect(port.refreshPresence).toHaveBeenCalledTimes(1)
    await talk.refreshSessionFriendsPresence()
    expect(port.refreshPresence).toHaveBeenLastCalledWith([5, 6])
  })

  it('keeps rows that live messages changed while the request was in flight', async () => {
    let answer!: (reply: unknown) => void
    mocked(api.fetchTalkSessionList).mockReturnValue(
      new Promise((resolve) => (answer = resolve)) as never,
    )
    const talk = useTalkStore()
    talk.items = [session({ to_from_id: 1, msg_text: 'old', updated_at: '2026-03-01 10:00' })]
    const loading = talk.loadTalkList()
    talk.updateMessage({ index_name: '1_1', msg_text: 'live', updated_at: '2026-03-01 10:05' })
    talk.addItem(session({ to_from_id: 7, msg_text: 'first words' }))
    // the reply was made before both events
    answer({
      items: [
        { talk_mode: 1, to_from_id: 1, msg_text: 'old', updated_at: '2026-03-01 10:00' },
        { talk_mode: 1, to_from_id: 2, msg_text: 'other', updated_at: '2026-03-02 10:00' },
      ],
    })
    await loading
    expect(keys(talk.items)).toEqual(['1_7', '1_1', '1_2'])
    expect(talk.items.map((item) => item.msg_text)).toEqual(['first words', 'live', 'other'])
    expect(talk.items[1].unread_num).toBe(1)

    // once loaded, a later reload takes the service's word again
    mocked(api.fetchTalkSessionList).mockResolvedValue({
      items: [{ talk_mode: 1, to_from_id: 2, msg_text: 'other', updated_at: '2026-03-02 10:00' }],
    })
    await talk.loadTalkList()
    expect(keys(talk.items)).toEqual(['1_2'])
  })

  it('keeps the previous list when a reload fails', async () => {
    const talk = useTalkStore()
    talk.items = [session({ to_from_id: 1 })]
    mocked(api.fetchTalkSessionList).mockRejectedValue(new ApiError(500, '服务异常'))
    await talk.loadTalkList()
    expect(keys(talk.items)).toEqual(['1_1'])
    expect(talk.loadStatus).toBe(LoadStatus.Loading)
    expect(window.$message!.error).toHaveBeenCalledWith('服务异常')
  })
})

describe('messages and unread counts', () => {
  it('moves a row to the front on a message and counts unread unless it is read', () => {
    const talk = useTalkStore()
    talk.items = [1, 2, 3].map((id) => session({ to_from_id: id, unread_num: 2 }))
    talk.updateMessage({ index_name: '1_1', msg_text: 'a', updated_at: 't1' })
    expect(keys(talk.items)).toEqual(['1_1', '1_2', '1_3'])
    expect(talk.items[0]).toMatchObject({ unread_num: 3, msg_text: 'a', updated_at: 't1' })
    talk.updateMessage({ index_name: '1_3', msg_text: 'b', updated_at: 't2' }, true)
    expect(keys(talk.items)).toEqual(['1_3', '1_1', '1_2'])
    expect(talk.items[0].unread_num).toBe(0)
    talk.updateMessage({ index_name: '1_99', msg_text: 'c', updated_at: 't3' })
    expect(talk.items).toHaveLength(3)
  })

  it('counts muted conversations in the total', () => {
    const talk = useTalkStore()
    talk.items = [
      session({ to_from_id: 1, unread_num: 150 }),
      session({ to_from_id: 2, unread_num: 5, is_disturb: 1 }),
    ]
    expect(talk.talkUnreadNum).toBe(155)
    expect(keys(talk.unreadItems)).toEqual(['1_1', '1_2'])
  })
})

describe('opening a row', () => {
  it('switches, clears the unread count and tells the service, but not for the open row', () => {
    const talk = useTalkStore()
    talk.items = [session({ talk_mode: 2, to_from_id: 4, unread_num: 3 })]
    mocked(api.fetchTalkSessionClearUnreadNum).mockResolvedValue({})
    const switched = vi.fn()
    bus.subscribe('session:switch', switched)
    expect(talk.openSession('2_4')).toBe(true)
    expect(switched).toHaveBeenCalledWith({ talk_mode: 2, to_from_id: 4 })
    expect(useDialogueStore().index_name).toBe('2_4')
    expect(talk.items[0].unread_num).toBe(0)
    expect(api.fetchTalkSessionClearUnreadNum).toHaveBeenCalledWith(
      { talk_mode: 2, to_from_id: 4 },
      undefined,
    )
    talk.items[0].unread_num = 1
    expect(talk.openSession('2_4')).toBe(false)
    expect(switched).toHaveBeenCalledTimes(1)
    expect(api.fetchTalkSessionClearUnreadNum).toHaveBeenCalledTimes(1)
    bus.unsubscribe('session:switch', switched)
  })

  it('creates a missing session once, and none for a listed one, before navigating', async () => {
    const talk = useTalkStore()
    const router = { push: vi.fn(async () => {}) }
    talk.items = [session({ to_from_id: 1 })]
    await talk.toTalk(1, 1, router as never)
    expect(api.fetchTalkSessionCreate).not.toHaveBeenCalled()
    expect(sessionStorage.getItem('send_message_index_name')).toBe('1_1')

    mocked(api.fetchTalkSessionCreate).mockImplementation(async () => {
      // the realtime channel adds it while the request runs
      talk.addItem(session({ talk_mode: 2, to_from_id: 8 }))
      return { talk_mode: 2, to_from_id: 8, name: 'G' }
    })
    await talk.toTalk(2, 8, router as never)
    expect(keys(talk.items)).toEqual(['2_8', '1_1'])
    expect(sessionStorage.getItem('send_message_index_name')).toBe('2_8')
    expect(router.push).toHaveBeenLastCalledWith({
      path: '/message',
      query: { v: expect.stringMatching(/^\d+$/) },
    })

    mocked(api.fetchTalkSessionCreate).mockRejectedValue(new ApiError(403, '不是好友'))
    await talk.toTalk(1, 77, router as never)
    expect(router.push).toHaveBeenCalledTimes(2)
  })

  it('opens at a found message, in another conversation or in the open one', async () => {
    const talk = useTalkStore()
    const dialogue = useDialogueStore()
    const router = { push: vi.fn(async () => {}) }
    talk.items = [session({ to_from_id: 1 }), session({ to_from_id: 2 })]
    await talk.toTalk(1, 2, router as never, 'm9')
    expect(sessionStorage.getItem('send_message_around')).toBe('m9')
    await talk.toTalk(1, 2, router as never)
    expect(sessionStorage.getItem('send_message_around')).toBeNull()

    expect(talk.openSession('1_1', 'm5')).toBe(true)
    expect(dialogue).toMatchObject({ index_name: '1_1', around: 'm5', atLiveEnd: false })
    expect(talk.openSession('1_1', 'm7')).toBe(false)
    expect(dialogue).toMatchObject({ index_name: '1_1', around: 'm7', atLiveEnd: false })
  })

  it('brings the welcome view back when the open row is removed', async () => {
    const talk = useTalkStore()
    talk.items = [session({ to_from_id: 1 }), session({ to_from_id: 2 })]
    talk.openSession('1_1')
    mocked(api.fetchTalkSessionDelete).mockRejectedValueOnce(new ApiError(500, 'no'))
    await talk.removeSession('1_1')
    expect(keys(talk.items)).toEqual(['1_1', '1_2'])
    mocked(api.fetchTalkSessionDelete).mockResolvedValue({})
    await talk.removeSession('1_1')
    expect(keys(talk.items)).toEqual(['1_2'])
    expect(useDialogueStore().index_name).toBe('')
  })
})

describe('pins and do-not-disturb', () => {
  it('refuses a 19th pin before asking the service, but lets a pin go', async () => {
    const talk = useTalkStore()
    talk.items = Array.from({ length: 19 }, (_, i) =>
      session({ to_from_id: i + 1, is_top: i < 18 ? 1 : 2 }),
    )
    mocked(api.fetchTalkSessionTop).mockResolvedValue({})
    await talk.toggleTop('1_19')
    expect(window.$message!.warning).toHaveBeenCalledWith('置顶最多不能超过18个会话')
    expect(api.fetchTalkSessionTop).not.toHaveBeenCalled()
    await talk.toggleTop('1_1')
    expect(api.fetchTalkSessionTop).toHaveBeenCalledWith(
      { talk_mode: 1, to_from_id: 1, action: 2 },
      undefined,
    )
    expect(talk.items[0].is_top).toBe(2)
  })

  it('changes nothing locally when the service refuses', async () => {
    const talk = useTalkStore()
    talk.items = [session({ to_from_id: 1 })]
    mocked(api.fetchTalkSessionDisturb).mockRejectedValueOnce(new ApiError(500, 'no'))
    await talk.toggleDisturb('1_1')
    expect(talk.items[0].is_disturb).toBe(2)
    mocked(api.fetchTalkSessionDisturb).mockResolvedValue({})
    await talk.toggleDisturb('1_1')
    expect(api.fetchTalkSessionDisturb).toHaveBeenLastCalledWith(
      { talk_mode: 1, to_from_id: 1, action: 1 },
      undefined,
    )
    expect(talk.items[0].is_disturb).toBe(1)
  })
})

describe('search', () => {
  it('matches the shown name, so a remark hides the original name', () => {
    const items = [
      session({ to_from_id: 1, name: 'zz', remark: 'xabx' }),
      session({ to_from_id: 2, name: 'AB', remark: 'cd' }),
      session({ to_from_id: 3, name: 'ab team' }),
    ]
    expect(keys(searchSessions(items, ' AB '))).toEqual(['1_1', '1_3'])
    expect(searchSessions(items, '   ')).toBe(items)
  })
})
