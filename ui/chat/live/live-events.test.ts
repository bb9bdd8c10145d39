import { createPinia, setActivePinia } from 'pinia'
import { beforeEach, describe, expect, it, vi } from 'vitest'
import type { TalkTarget } from '../api'
import { useDialogueStore } from '../conversation/dialogue-store'
import { contactPort } from '../model/contact-port'
import { normalizeSession } from '../model/session-record'
import { LoadStatus, useTalkStore } from '../sessions/talk-store'
import { createKeyboardHandler } from './keyboard-event'
import type { ArrivedMessage } from './message-alert'
import { MESSAGE_BATCH, createMessageHandler } from './message-event'
import { createRevokeHandler } from './revoke-event'

const SELF = 1
const NOW = '2026-03-15 10:00'

const loadGroup = vi.fn(async () => ({}))
beforeEach(() => {
  setActivePinia(createPinia())
  loadGroup.mockClear()
  contactPort.provide({
    isPeerOnline: () => undefined,
    refreshPresence: async () => {},
    loadMotto: async () => '',
    loadGroup,
  })
})

function deferred<T>() {
  let resolve!: (value: T) => void
  const promise = new Promise<T>((done) => (resolve = done))
  return { promise, resolve }
}

/**
 * The list, in order: [peer 2 private, group 7, peer 3 private (muted)], none unread. Events are
 * handled at once unless a scheduler that holds the turns is given.
 */
function setup(schedule: (turn: () => void) => void = (turn) => turn()) {
  const talk = useTalkStore()
  const dialogue = useDialogueStore()
  talk.items = [
    normalizeSession({ talk_mode: 1, to_from_id: 2, name: 'Ann', updated_at: '2026-03-15 09:03' }),
    normalizeSession({ talk_mode: 2, to_from_id: 7, name: 'Team', updated_at: '2026-03-15 09:02' }),
    normalizeSession({
      talk_mode: 1,
      to_from_id: 3,
      is_disturb: 1,
      updated_at: '2026-03-15 09:01',
    }),
  ]
  talk.loadStatus = LoadStatus.Loaded
  const pendingIds = new Set<string>()
  const created: TalkTarget[] = []
  const creation = deferred<object | undefined>()
  const alerts: ArrivedMessage[] = []
  const cleared: TalkTarget[] = []
  const handle = createMessageHandler({
    talk,
    dialogue,
    pending: { has: (id) => pendingIds.has(id), clear: (id) => pendingIds.delete(id) },
    selfUid: () => SELF,
    createSession: (target) => {
      created.push(target)
      return creation.promise
    },
    clearUnread: (target) => cleared.push(target),
    alert: (message) => alerts.push(message),
    now: () => NOW,
    schedule,
  })
  const scroll = vi.spyOn(dialogue, 'applyLiveInsertScroll')
  return { talk, dialogue, handle, pendingIds, created, creation, alerts, cleared, scroll }
}

let nextId = 0
function message(talk_mode: number, to_from_id: number, from_id: number, body: object = {}) {
  nextId += 1
  return {
    talk_mode,
    to_from_id,
    from_id,
    body: {
      msg_id: `id${nextId}`,
      msg_type: 1,
      from_id,
      nickname: 'x',
      avatar: '',
      send_time: '2026-03-15 10:00:00',
      is_revoked: 0,
      extra: JSON.stringify({ content: `hello ${nextId}` }),
      quote: '{}',
      ...body,
    },
  }
}

const row = (key: string) => useTalkStore().findItem(key)!
const order = () => useTalkStore().items.map((item) => item.index_name)
const open = (talk_mode: number, to_from_id: number) =>
  useDialogueStore().setDialogue(normalizeSession({ talk_mode, to_from_id, name: 'peer' }))

describe('a new message', () => {
  it('for a conversation not on screen: one more unread, to the front, announced', () => {
    const { handle, alerts, cleared } = setup()
    handle(message(1, 3, 3, { extra: '{"content":"hi <img src=\\"e.png\\" alt=\\"x\\">there"}' }))
    expect(order()).toEqual(['1_3', '1_2', '2_7'])
    expect(row('1_3')).toMatchObject({ unread_num: 1, msg_text: 'hi there', updated_at: NOW })
    expect(useTalkStore().talkUnreadNum).toBe(1)
    expect(alerts).toEqual([{ key: '1_3', own: false, open: false, disturb: true }])
    expect(cleared).toEqual([])
  })

  it.each([
    ['sent by the user from another device', message(2, 7, SELF)],
    ['in the conversation with oneself', message(1, SELF, 9)],
  ])('%s counts as read', (_, event) => {
    const { talk, handle } = setup()
    talk.items.forEach((item) => (item.unread_num = 4))
    if (event.to_from_id === SELF)
      talk.addItem(normalizeSession({ to_from_id: SELF, unread_num: 4 }))
    handle(event)
    const key = `${event.talk_mode}_${event.to_from_id}`
    expect(order()[0]).toBe(key)
    expect(row(key).unread_num).toBe(0)
  })

  it('into the open conversation: added once, read, cleared on the service, scrolled', () => {
    const { handle, dialogue, alerts, cleared, scroll } = setup()
    open(1, 3)
    const event = message(1, 3, 3, { msg_type: 3, extra: '{"url":"a.png"}' })
    handle(event)
    handle(event) // a repeated delivery shows no second bubble
    expect(dialogue.records.map((record) => record.msg_id)).toEqual([event.body.msg_id])
    expect(dialogue.records[0]).toMatchObject({ extra: { url: 'a.png' }, quote: {}, status: 1 })
    expect(row('1_3')).toMatchObject({ unread_num: 0, msg_text: '[图片消息]' })
    expect(order()[0]).toBe('1_3')
    expect(cleared).toContainEqual({ talk_mode: 1, to_from_id: 3 })
    expect(scroll).toHaveBeenCalledWith(false)
    expect(alerts[0]).toEqual({ key: '1_3', own: false, open: true, disturb: true })
  })

  it('the echo of a message sent from here adds nothing and leaves the pending list', () => {
    const { handle, dialogue, pendingIds, cleared, scroll } = setup()
    open(1, 2)
    const echo = message(1, 2, SELF)
    pendingIds.add(echo.body.msg_id)
    handle(echo)
    expect(dialogue.records).toEqual([])
    expect(pendingIds.size).toBe(0)
    expect(cleared).toEqual([]) // own messages leave nothing unread on the service
    expect(scroll).toHaveBeenCalledWith(true)
    // the same id again (no longer pending) is an ordinary message from the other device
    handle(echo)
    expect(dialogue.records).toHaveLength(1)
  })

  it('the echo of a message sent in a conversation left since then still ends its wait', () => {
    const { handle, dialogue, pendingIds } = setup()
    open(1, 3)
    const echo = message(1, 2, SELF)
    pendingIds.add(echo.body.msg_id)
    handle(echo)
    expect(pendingIds.size).toBe(0)
    expect(dialogue.records).toEqual([])
    expect(row('1_2').msg_text).toBe(`hello ${nextId}`)
  })

  it('a group member change in the open group reloads its members', async () => {
    const { handle } = setup()
    open(2, 7)
    loadGroup.mockClear()
    handle(message(2, 7, 0, { msg_type: 1102, extra: '{"owner_id":4,"members":[]}' }))
    handle(message(2, 7, 4))
    expect(loadGroup).toHaveBeenCalledTimes(1)
    expect(order()[0]).toBe('2_7')
    // a handover is announced by a system line of the group; a private one changes no members
    handle(message(2, 7, 0, { msg_type: 1000, extra: '{"content":"已将群主转让"}' }))
    expect(loadGroup).toHaveBeenCalledTimes(2)
    open(1, 3)
    loadGroup.mockClear()
    handle(message(1, 3, 0, { msg_type: 1000, extra: '{"content":"系统消息"}' }))
    expect(loadGroup).not.toHaveBeenCalled()
  })

  it('a burst for a conversation the list lacks creates its row once', async () => {
    const { handle, created, creation, alerts, dialogue } = setup()
    for (let i = 0; i < 5; i++) handle(message(1, 5, 5))
    handle(message(1, 5, SELF))
    expect(created).toEqual([{ talk_mode: 1, to_from_id: 5 }])
    expect(order()).toEqual(['1_2', '2_7', '1_3'])
    creation.resolve({ talk_mode: 1, to_from_id: 5, name: 'Eve', unread_num: 0 })
    await creation.promise
    await Promise.resolve()
    expect(order()).toEqual(['1_5', '1_2', '2_7', '1_3'])
    expect(row('1_5')).toMatchObject({ name: 'Eve', unread_num: 5, msg_text: 'hello ' + nextId })
    expect(alerts).toEqual([{ key: '1_5', own: false, open: false, disturb: false }])
    expect(dialogue.records).toEqual([])
    // later messages find the row
    handle(message(1, 5, 5))
    expect(created).toHaveLength(1)
    expect(row('1_5').unread_num).toBe(6)
  })

  it('a row that appeared while the creation ran is not added twice; a failure adds none', async () => {
    const first = setup()
    first.handle(message(1, 5, 5))
    first.talk.addItem(normalizeSession({ talk_mode: 1, to_from_id: 5 }))
    first.creation.resolve({ talk_mode: 1, to_from_id: 5 })
    await first.creation.promise
    await Promise.resolve()
    expect(order().filter((key) => key === '1_5')).toHaveLength(1)

    const second = setup()
    second.handle(message(1, 6, 6))
    second.creation.resolve(undefined)
    await second.creation.promise
    await Promise.resolve()
    expect(second.talk.findIndex('1_6')).toBe(-1)
    // the next message asks again
    second.handle(message(1, 6, 6))
    expect(second.created).toHaveLength(2)
  })

  it('a burst is taken in turns: each turn clears, scrolls and signals once per conversation', () => {
    const turns: (() => void)[] = []
    const { handle, dialogue, cleared, scroll, alerts } = setup((turn) => turns.push(turn))
    open(1, 2)
    const total = 2 * MESSAGE_BATCH - 1 // with the group's message, two full turns
    for (let i = 0; i < total; i++) handle(message(1, i % 2 ? 2 : 3, i % 2 ? 2 : 3))
    handle(message(2, 7, SELF))
    expect(turns).toHaveLength(1)
    expect(dialogue.records).toEqual([])

    // even positions are peer 3's (not open), odd ones peer 2's (open)
    turns.shift()!()
    expect(dialogue.records).toHaveLength(Math.floor(MESSAGE_BATCH / 2))
    expect(row('1_3').unread_num).toBe(Math.ceil(MESSAGE_BATCH / 2))
    expect(cleared).toEqual([{ talk_mode: 1, to_from_id: 2 }])
    expect(scroll).toHaveBeenCalledTimes(1)
    expect(alerts.map((alert) => alert.key).sort()).toEqual(['1_2', '1_3'])
    expect(turns).toHaveLength(1) // the rest follows in a turn of its own

    turns.shift()!()
    expect(dialogue.records).toHaveLength(Math.floor(total / 2))
    expect(row('1_3').unread_num).toBe(Math.ceil(total / 2))
    expect(order()[0]).toBe('2_7')
    expect(row('2_7').unread_num).toBe(0)
    expect(scroll).toHaveBeenCalledTimes(2)
    expect(turns).toHaveLength(0)
  })

  it('within a turn the unread count restarts at the last read message', () => {
    const turns: (() => void)[] = []
    const { talk, handle } = setup((turn) => turns.push(turn))
    row('1_3').unread_num = 4
    row('2_7').unread_num = 3
    handle(message(1, 3, 3))
    handle(message(1, 3, SELF))
    handle(message(2, 7, 4))
    handle(message(1, 3, 3))
    handle(message(1, 3, 3))
    turns.shift()!()
    expect(row('1_3').unread_num).toBe(2)
    expect(row('2_7').unread_num).toBe(4)
    expect(order()).toEqual(['1_3', '2_7', '1_2'])
    expect(talk.talkUnreadNum).toBe(6)
  })

  it.each([
    ['no payload', null],
    ['no body', { talk_mode: 1, to_from_id: 2, from_id: 2 }],
    ['an unknown conversation kind', { ...message(3, 2, 2) }],
    ['no message id', { ...message(1, 2, 2), body: { msg_type: 1 } }],
  ])('a frame with %s is dropped', (_, payload) => {
    const { handle, talk, alerts } = setup()
    const error = vi.spyOn(console, 'error').mockImplementation(() => {})
    const before = JSON.stringify(talk.items)
    handle(payload)
    expect(JSON.stringify(talk.items)).toBe(before)
    expect(alerts).toEqual([])
    expect(error).toHaveBeenCalled()
    error.mockRestore()
  })

  it('unreadable extra and quote become empty objects', () => {
    const { handle, dialogue } = setup()
    const error = vi.spyOn(console, 'error').mockImplementation(() => {})
    open(1, 2)
    handle(message(1, 2, 2, { extra: '{oops', quote: 'nope' }))
    expect(dialogue.records[0]).toMatchObject({ extra: {}, quote: {} })
    expect(error).toHaveBeenCalledTimes(2)
    error.mockRestore()
  })
})

describe('a revocation', () => {
  const revoke = (fields: object) =>
    createRevokeHandler({
      talk: useTalkStore(),
      dialogue: useDialogueStore(),
      selfUid: () => SELF,
      now: () => NOW,
    })({ msg_id: 'r1', remark: 'Ann撤回了一条消息', ...fields })

  it.each([
    [
      'a peer in the open private conversation',
      { talk_mode: 1, to_from_id: SELF, from_id: 2 },
      '1_2',
    ],
    [
      'the user himself, from another device',
      { talk_mode: 1, to_from_id: 2, from_id: SELF },
      '1_2',
    ],
    ['a member of the open group', { talk_mode: 2, to_from_id: 7, from_id: 4 }, '2_7'],
  ])('by %s marks the message and the summary', (_, fields, key) => {
    setup()
    open(Number(key[0]), Number(key.slice(2)))
    const dialogue = useDialogueStore()
    dialogue.addDialogueRecord({ msg_id: 'r1', msg_type: 1 } as never)
    row(key).unread_num = 2
    const before = order()
    revoke(fields)
    expect(dialogue.records[0].is_revoked).toBe(1)
    expect(row(key)).toMatchObject({
      msg_text: 'Ann撤回了一条消息',
      unread_num: 2,
      updated_at: NOW,
    })
    expect(order()).toEqual(before)
  })

  it('outside the open conversation changes only the row', () => {
    setup()
    open(1, 3)
    const dialogue = useDialogueStore()
    dialogue.addDialogueRecord({ msg_id: 'r1', msg_type: 1, is_revoked: 0 } as never)
    revoke({ talk_mode: 1, to_from_id: SELF, from_id: 2 })
    expect(dialogue.records[0].is_revoked).toBe(0)
    expect(row('1_2').msg_text).toBe('Ann撤回了一条消息')
  })
})

describe('typing', () => {
  it('shows only for the peer of the open private conversation', () => {
    setup()
    const dialogue = useDialogueStore()
    const typing = createKeyboardHandler(dialogue)
    typing({ from_id: 2 }) // nothing open
    open(2, 2)
    typing({ from_id: 2 }) // a group with the same id
    open(1, 3)
    typing({ from_id: 2 }) // another peer
    typing({})
    expect(dialogue.keyboard).toBe(false)
    typing({ from_id: 3 })
    expect(dialogue.keyboard).toBe(true)
  })
})
