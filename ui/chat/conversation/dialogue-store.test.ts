import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { ApiError } from '@/core/api-error'
import { useUserStore } from '@/core/user-store'
import * as api from '../api'
import { useDialogueStore } from './dialogue-store'
import { contactPort, type GroupState } from '../model/contact-port'
import { memberListRevision } from '../model/conversation-side'
import { LOAD_MORE_TEXTS, LoadState, createHistoryPager } from './history-pager'
import type { MessageRecord, WireMessageRecord } from '../model/message-record'
import { normalizeSession } from '../model/session-record'
import { wireRecord } from './wire-record.test-support'

vi.mock('../api', () => ({
  fetchMessageRecords: vi.fn(),
  fetchMessageRevoke: vi.fn(),
  fetchMessageDelete: vi.fn(),
}))
const port = {
  isPeerOnline: () => undefined,
  refreshPresence: async () => {},
  loadMotto: vi.fn(async (): Promise<string | undefined> => ''),
  loadGroup: vi.fn(async (): Promise<GroupState> => ({})),
}

const mocked = <T extends (...args: never[]) => unknown>(fn: T) => vi.mocked(fn)

function deferred<T>() {
  let resolve!: (value: T) => void
  const promise = new Promise<T>((done) => (resolve = done))
  return { promise, resolve }
}

const wire = wireRecord
/** A page as the service sends it: newest first. */
const page = (newest: number, count: number) =>
  Array.from({ length: count }, (_, i) => wire(newest - i))
const record = (id: string): MessageRecord => ({ ...wire(0), msg_id: id, extra: {}, quote: {} })
const ids = (records: MessageRecord[]) => records.map((item) => item.msg_id)

const open = (talk_mode: number, to_from_id: number) =>
  useDialogueStore().setDialogue(normalizeSession({ talk_mode, to_from_id, name: 'peer' }))

beforeEach(() => {
  setActivePinia(createPinia())
  window.$message = { error: vi.fn(), success: vi.fn(), warning: vi.fn() } as never
  contactPort.provide(port)
})
afterEach(() => {
  vi.useRealTimers()
})

describe('the open conversation', () => {
  it('keeps the typing line until two seconds after the last typing event', () => {
    vi.useFakeTimers()
    const dialogue = useDialogueStore()
    for (let i = 0; i < 3; i++) {
      dialogue.triggerKeyboard()
      vi.advanceTimersByTime(1000)
      expect(dialogue.keyboard).toBe(true)
    }
    vi.advanceTimersByTime(999)
    expect(dialogue.keyboard).toBe(true)
    vi.advanceTimersByTime(1)
    expect(dialogue.keyboard).toBe(false)
    // opening another conversation ends it at once and leaves no timer behind
    dialogue.triggerKeyboard()
    open(1, 3)
    expect(dialogue.keyboard).toBe(false)
    expect(vi.getTimerCount()).toBe(0)
  })

  it('never shows a message twice, whether prepended or appended', () => {
    const dialogue = useDialogueStore()
    dialogue.addDialogueRecord(record('c'))
    dialogue.addDialogueRecord(record('c'))
    dialogue.unshiftDialogueRecord([record('a'), record(''), record('b'), record('a'), record('c')])
    expect(ids(dialogue.records)).toEqual(['a', 'b', 'c'])
    const before = dialogue.records[1]
    dialogue.updateDialogueRecord({ msg_id: 'b', is_revoked: 1 })
    dialogue.updateDialogueRecord({ msg_id: 'zz', is_revoked: 1 })
    expect(dialogue.records.map((item) => item.is_revoked)).toEqual([0, 1, 0])
    // a change replaces the record: the list redraws a row only when its record is another one
    expect(dialogue.records[1]).not.toBe(before)
    expect(before.is_revoked).toBe(0)
  })

  it('takes group mute and the own role from the answers, unless the user moved on', async () => {
    useUserStore().uid = 5
    const answer = deferred<GroupState>()
    port.loadGroup.mockReturnValueOnce(answer.promise)
    const dialogue = useDialogueStore()
    const revision = memberListRevision.value
    open(2, 7)
    const members = [
      { user_id: 4, nickname: 'Bo', avatar: '', gender: 1, leader: 1, remark: '', is_mute: 0 },
      { user_id: 5, nickname: 'Me', avatar: '', gender: 2, leader: 2, remark: 'r', is_mute: 1 },
    ]
    answer.resolve({ detail: { is_mute: '1', is_manager: false }, members })
    await vi.waitFor(() => expect(dialogue.members).toHaveLength(2))
    expect(dialogue).toMatchObject({ groupIsMute: true, groupSelfIsLeader: true })
    // views that show the members elsewhere follow each reload that brought a list
    expect(memberListRevision.value).toBe(revision + 1)
    expect(dialogue.members[1]).toEqual({
      id: 5,
      nickname: 'Me',
      avatar: '',
      gender: 2,
      leader: 2,
      remark: 'r',
      is_mute: 1,
    })

    // a failed member list still takes the detail
    port.loadGroup.mockResolvedValueOnce({ detail: { is_mute: 0, is_manager: true } })
    open(2, 8)
    await vi.waitFor(() => expect(dialogue.groupSelfIsLeader).toBe(true))
    expect(dialogue.members).toEqual([])
    expect(memberListRevision.value).toBe(revision + 1)

    const late = deferred<GroupState>()
    port.loadGroup.mockReturnValueOnce(late.promise)
    const motto = deferred<string | undefined>()
    port.loadMotto.mockReturnValueOnce(motto.promise)
    open(2, 9)
    open(1, 3)
    late.resolve({ detail: { is_mute: 1 }, members })
    await new Promise((resolve) => setTimeout(resolve, 0))
    expect(dialogue.members).toEqual([])
    expect(dialogue.groupIsMute).toBe(false)
    expect(memberListRevision.value).toBe(revision + 1)
    open(1, 4)
    motto.resolve('not for this peer')
    await new Promise((resolve) => setTimeout(resolve, 0))
    expect(dialogue.target.description).toBe('')
  })

  it('shows a revoke at once and takes it back when the service refuses', async () => {
    const dialogue = useDialogueStore()
    open(1, 3)
    dialogue.addDialogueRecord(record('m'))
    const answer = deferred<unknown>()
    mocked(api.fetchMessageRevoke).mockReturnValue(answer.promise as never)
    const revoking = dialogue.revokeRecord('m')
    expect(dialogue.records[0].is_revoked).toBe(1)
    answer.resolve(Promise.reject(new ApiError(400, '超过撤回时间')))
    expect(await revoking).toBe(false)
    expect(dialogue.records[0].is_revoked).toBe(0)
    expect(window.$message!.error).toHaveBeenCalledWith('超过撤回时间')
  })

  it('deletes locally only after the service agreed', async () => {
    const dialogue = useDialogueStore()
    open(1, 3)
    dialogue.unshiftDialogueRecord([record('a'), record('b')])
    mocked(api.fetchMessageDelete).mockRejectedValueOnce(new ApiError(500, 'no'))
    await dialogue.deleteRecord(['a'])
    expect(ids(dialogue.records)).toEqual(['a', 'b'])
    mocked(api.fetchMessageDelete).mockResolvedValue({})
    await dialogue.deleteRecord(['a'])
    expect(api.fetchMessageDelete).toHaveBeenLastCalledWith(
      { talk_mode: 1, to_from_id: 3, msg_ids: ['a'] },
      undefined,
    )
    expect(ids(dialogue.records)).toEqual(['b'])
  })
})

describe('paging the history', () => {
  it('pages back by cursor, oldest first, until a short page ends the history', async () => {
    open(1, 3)
    const dialogue = useDialogueStore()
    const pager = createHistoryPager()
    mocked(api.fetchMessageRecords)
      .mockResolvedValueOnce({ items: page(60, 30), cursor: 31 })
      .mockResolvedValueOnce({ items: [], cursor: 0 })
    expect(await pager.load(true)).toBe(true)
    expect(pager.state.value).toBe(LoadState.Idle)
    expect(ids(dialogue.records).slice(0, 2)).toEqual(['m31', 'm32'])
    expect(dialogue.records.at(-1)).toMatchObject({
      msg_id: 'm60',
      status: 1,
      extra: { content: 'text 60' },
    })
    await pager.load()
    expect(api.fetchMessageRecords).toHaveBeenLastCalledWith(
      { talk_mode: 1, to_from_id: 3, cursor: 31, limit: 30 },
      undefined,
    )
    expect(pager.state.value).toBe(LoadState.NoMore)
    expect(LOAD_MORE_TEXTS[pager.state.value]).toBe('― 没有更多消息 ―')
    // at the end, only a forced load asks again
    expect(await pager.load()).toBe(false)
    expect(api.fetchMessageRecords).toHaveBeenCalledTimes(2)
  })

  it('returns to idle after a failed page and leaves the records alone', async () => {
    open(1, 3)
    const dialogue = useDialogueStore()
    dialogue.addDialogueRecord(record('kept'))
    const pager = createHistoryPager()
    mocked(api.fetchMessageRecords).mockRejectedValue(new ApiError(500, 'no'))
    expect(await pager.load()).toBe(false)
    expect(pager.state.value).toBe(LoadState.Idle)
    expect(ids(dialogue.records)).toEqual(['kept'])
    expect(window.$message!.error).not.toHaveBeenCalled()
  })

  it('drops a page that answers after the user switched conversations', async () => {
    open(1, 3)
    const dialogue = useDialogueStore()
    const pager = createHistoryPager()
    const slow = deferred<{ items: WireMessageRecord[]; cursor: number }>()
    mocked(api.fetchMessageRecords).mockReturnValueOnce(slow.promise)
    const first = pager.load(true)

    // switch to another conversation (and back to the first one) while the page is in flight
    open(1, 4)
    open(1, 3)
    pager.reset()
    mocked(api.fetchMessageRecords).mockResolvedValueOnce({ items: page(5, 5), cursor: 0 })
    await pager.load(true)
    slow.resolve({ items: page(90, 30), cursor: 61 })
    expect(await first).toBe(false)
    expect(ids(dialogue.records)).toEqual(['m1', 'm2', 'm3', 'm4', 'm5'])
    expect(pager.state.value).toBe(LoadState.NoMore)
  })
})
