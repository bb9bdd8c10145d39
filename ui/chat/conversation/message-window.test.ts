import { createPinia, setActivePinia } from 'pinia'
import { beforeEach, describe, expect, it, vi } from 'vitest'
import * as api from '../api'
import { useAsyncMessageStore } from './async-message-store'
import { HELD_LIMIT, useDialogueStore } from './dialogue-store'
import { contactPort } from '../model/contact-port'
import { LoadState, createHistoryPager } from './history-pager'
import type { MessageRecord, WireMessageRecord } from '../model/message-record'
import { normalizeSession } from '../model/session-record'
import { wireRecord } from './wire-record.test-support'

vi.mock('../api', () => ({
  fetchMessageRecords: vi.fn(),
  fetchMessageRecordsAround: vi.fn(),
  // Never answers: the message stays on its way.
  fetchMessageSend: vi.fn(() => new Promise(() => {})),
}))

const records = vi.mocked(api.fetchMessageRecords)
const around = vi.mocked(api.fetchMessageRecordsAround)

const wire = wireRecord
/** Messages `from` up to `to`, as the service sends them: newest first. */
const span = (from: number, to: number) =>
  Array.from({ length: to - from + 1 }, (_, i) => wire(to - i))
const live = (id: number): MessageRecord => ({ ...wire(id), extra: {}, quote: {} })
const ids = (list: readonly MessageRecord[]) => list.map((item) => Number(item.msg_id.slice(1)))
const range = (from: number, to: number) =>
  Array.from({ length: to - from + 1 }, (_, i) => from + i)

function openAt(msgId: string) {
  const dialogue = useDialogueStore()
  dialogue.setDialogue(normalizeSession({ talk_mode: 2, to_from_id: 9, name: '项目组' }), msgId)
  return dialogue
}

beforeEach(() => {
  setActivePinia(createPinia())
  vi.clearAllMocks()
  window.$message = { error: vi.fn(), success: vi.fn(), warning: vi.fn() } as never
  contactPort.provide({
    isPeerOnline: () => undefined,
    refreshPresence: async () => {},
    loadMotto: async () => '',
    loadGroup: async () => ({}),
  })
})

describe('a window opened at a found message', () => {
  it('pages both ways and, at the newest, shows what came live meanwhile once, in order', async () => {
    const dialogue = openAt('m50')
    const pager = createHistoryPager()
    around.mockResolvedValueOnce({ items: span(36, 65), cursor: 36, newer_cursor: 65 })
    expect(await pager.loadAround('m50')).toBe(true)
    expect(around).toHaveBeenCalledWith(
      { talk_mode: 2, to_from_id: 9, msg_id: 'm50', limit: 30 },
      undefined,
    )
    expect(ids(dialogue.records)).toEqual(range(36, 65))
    expect(dialogue.atLiveEnd).toBe(false)
    expect(pager.newerState.value).toBe(LoadState.Idle)

    // Live messages while the window stops short of the newest are held, not drawn after m65.
    dialogue.addDialogueRecord(live(100))
    dialogue.addDialogueRecord(live(101))
    expect(ids(dialogue.records).at(-1)).toBe(65)

    records.mockResolvedValueOnce({ items: span(6, 35), cursor: 6 })
    await pager.load()
    expect(records).toHaveBeenLastCalledWith(
      { talk_mode: 2, to_from_id: 9, cursor: 36, limit: 30 },
      undefined,
    )
    expect(ids(dialogue.records).slice(0, 2)).toEqual([6, 7])

    records.mockResolvedValueOnce({ items: span(66, 95), newer_cursor: 95 })
    expect(await pager.loadNewer()).toBe(true)
    expect(records).toHaveBeenLastCalledWith(
      { talk_mode: 2, to_from_id: 9, direction: 'newer', newer_cursor: 65, limit: 30 },
      undefined,
    )
    expect(dialogue.atLiveEnd).toBe(false)
    // The last page was made before m101 came: it has m100 but not m101.
    records.mockResolvedValueOnce({ items: span(96, 100), newer_cursor: 0 })
    await pager.loadNewer()
    expect(ids(dialogue.records)).toEqual(range(6, 101))
    expect(dialogue.atLiveEnd).toBe(true)
    expect(dialogue.held).toEqual([])
    expect(pager.newerState.value).toBe(LoadState.NoMore)
    expect(await pager.loadNewer()).toBe(false)

    // From now on live messages join at once.
    dialogue.addDialogueRecord(live(102))
    expect(ids(dialogue.records).at(-1)).toBe(102)
  })

  it('is at the newest at once when nothing is newer, and ends the history on a zero cursor', async () => {
    const dialogue = openAt('m3')
    const pager = createHistoryPager()
    around.mockResolvedValueOnce({ items: span(1, 5), cursor: 0, newer_cursor: 0 })
    await pager.loadAround('m3')
    expect(dialogue.atLiveEnd).toBe(true)
    expect(pager.state.value).toBe(LoadState.NoMore)
    expect(pager.newerState.value).toBe(LoadState.NoMore)
    // A zero cursor must not be sent back: it would ask for the newest page.
    expect(await pager.load()).toBe(false)
    expect(records).not.toHaveBeenCalled()
  })

  it('back at the newest page keeps what came while it loaded, and changes to held ones', async () => {
    const dialogue = openAt('m10')
    const pager = createHistoryPager()
    around.mockResolvedValueOnce({ items: span(1, 20), cursor: 0, newer_cursor: 20 })
    await pager.loadAround('m10')
    dialogue.addDialogueRecord(live(40))

    // The jump-to-bottom button: the newest page replaces the window.
    dialogue.showLatest()
    pager.reset()
    let answer!: (reply: { items: WireMessageRecord[]; cursor: number }) => void
    records.mockReturnValueOnce(new Promise((resolve) => (answer = resolve)))
    const loading = pager.load(true)
    dialogue.addDialogueRecord(live(41))
    dialogue.updateDialogueRecord({ msg_id: 'm41', is_revoked: 1 })
    answer({ items: span(11, 40), cursor: 11 })
    await loading
    expect(ids(dialogue.records)).toEqual(range(11, 41))
    expect(dialogue.records.at(-1)?.is_revoked).toBe(1)
    expect(dialogue.atLiveEnd).toBe(true)
    expect(dialogue.around).toBe('')
  })

  it('drops a page asked for before the window was laid anew, and holds a bounded number', async () => {
    const dialogue = openAt('m50')
    const pager = createHistoryPager()
    around.mockResolvedValueOnce({ items: span(36, 65), cursor: 36, newer_cursor: 65 })
    await pager.loadAround('m50')
    let late!: (reply: { items: WireMessageRecord[]; newer_cursor: number }) => void
    records.mockReturnValueOnce(new Promise((resolve) => (late = resolve)))
    const stale = pager.loadNewer()

    // Another result of the same conversation is clicked meanwhile.
    dialogue.jumpTo('m200')
    pager.reset()
    around.mockResolvedValueOnce({ items: span(190, 210), cursor: 190, newer_cursor: 210 })
    await pager.loadAround('m200')
    late({ items: span(66, 95), newer_cursor: 0 })
    expect(await stale).toBe(false)
    expect(ids(dialogue.records)).toEqual(range(190, 210))
    expect(dialogue.atLiveEnd).toBe(false)

    for (let id = 1000; id < 1000 + HELD_LIMIT + 5; id++) dialogue.addDialogueRecord(live(id))
    expect(dialogue.held).toHaveLength(HELD_LIMIT)
    expect(ids(dialogue.held)[0]).toBe(1005)
  })

  it('brings the newest back for a message written meanwhile, which follows them', async () => {
    const dialogue = openAt('m10')
    const pager = createHistoryPager()
    around.mockResolvedValueOnce({ items: span(1, 20), cursor: 0, newer_cursor: 20 })
    await pager.loadAround('m10')
    const asked: string[] = []
    dialogue.$onAction(({ name }) => void asked.push(name))

    const sent = useAsyncMessageStore().addAsyncMessage({
      type: 'text',
      talk_mode: 2,
      to_from_id: 9,
      quote_id: '',
      body: { content: '新写的', text: '新写的', mentions: [] },
    })
    expect(asked).toContain('showLatest')
    // Not drawn after m20, where it does not belong: it comes with the newest page.
    expect(ids(dialogue.records).at(-1)).toBe(20)
    pager.reset()
    records.mockResolvedValueOnce({ items: span(31, 60), cursor: 31 })
    await pager.load(true)
    expect(dialogue.records.at(-1)?.msg_id).toBe(sent)
    expect(ids(dialogue.records.slice(0, -1))).toEqual(range(31, 60))
  })
})
