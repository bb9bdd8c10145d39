// A new message from the socket: into the open conversation, or onto its row in the session list,
// or, for a conversation the list does not hold yet, into a row created for it.
import type { TalkTarget } from '../api'
import type { useDialogueStore } from '../conversation/dialogue-store'
import { MEMBER_CHANGE_KINDS, MsgType } from '../model/message-kinds'
import {
  DeliveryStatus,
  messageSummary,
  parseMessage,
  type MessageRecord,
  type WireMessageRecord,
} from '../model/message-record'
import { normalizeSession } from '../model/session-record'
import { TalkMode, indexName } from '../model/talk-mode'
import type { useTalkStore } from '../sessions/talk-store'
import type { ArrivedMessage } from './message-alert'
import { asFields, dropMalformed, readInt } from './payload'

/** Group events after which the open group's member list is loaded again. */
const MEMBER_CHANGES = new Set(MEMBER_CHANGE_KINDS)

/** The ids of messages this client sent and whose echo has not come back yet. */
export interface PendingEcho {
  has(msgId: string): boolean
  clear(msgId: string): void
}

export interface MessageEventDeps {
  talk: Pick<
    ReturnType<typeof useTalkStore>,
    'findIndex' | 'findItem' | 'addItem' | 'updateItem' | 'updateMessage'
  >
  dialogue: Pick<
    ReturnType<typeof useDialogueStore>,
    'target' | 'updateGroupMembers' | 'addDialogueRecord' | 'applyLiveInsertScroll'
  >
  pending: PendingEcho
  selfUid: () => number
  /** The service's session record, or undefined when the request failed (it told the user). */
  createSession: (target: TalkTarget) => Promise<object | undefined>
  /** Fire and forget; a failure is not shown. */
  clearUnread: (target: TalkTarget) => void
  alert: (message: ArrivedMessage) => void
  now: () => string
  /**
   * Runs a turn of queued events as a task of its own, after the frames already waiting: the
   * events of a burst then share one screen update.
   */
  schedule: (turn: () => void) => void
}

interface MessageEvent {
  target: TalkTarget
  key: string
  own: boolean
  record: MessageRecord
  summary: string
}

function readEvent(payload: unknown, selfUid: number): MessageEvent | undefined {
  const fields = asFields(payload)
  const body = asFields(fields?.body)
  const talkMode = readInt(fields?.talk_mode)
  const toFromId = readInt(fields?.to_from_id)
  const msgType = readInt(body?.msg_type)
  if (!body || (talkMode !== TalkMode.Single && talkMode !== TalkMode.Group)) return undefined
  if (toFromId === undefined || msgType === undefined || typeof body.msg_id !== 'string') {
    return undefined
  }
  const record: MessageRecord = {
    ...parseMessage(body as unknown as WireMessageRecord),
    msg_type: msgType,
    from_id: readInt(body.from_id) ?? readInt(fields?.from_id) ?? 0,
    status: DeliveryStatus.Sent,
  }
  return {
    target: { talk_mode: talkMode, to_from_id: toFromId },
    key: indexName(talkMode, toFromId),
    own: (readInt(fields?.from_id) ?? record.from_id) === selfUid,
    record,
    summary: messageSummary(record),
  }
}

/** What arrived for a conversation while its row was being created. */
interface Unlisted {
  unread: number
  summary: string
  /** The last message from someone else, to be announced once the row stands. */
  announce?: ArrivedMessage
}

/**
 * Events handled in one turn at most. A burst (a busy group, a reconnect catching up) is taken
 * in turns of this size, each followed by one screen update, so the page keeps answering.
 */
export const MESSAGE_BATCH = 25

/** A conversation's messages of one turn, applied to its row once at the turn's end. */
interface RowChange {
  summary: string
  /** A message of the turn counted as read: the unread count restarts from 0 there. */
  read: boolean
  /** Unread messages after the last read one. */
  unread: number
}

/** What one turn leaves for its end: each row, request and signal once per conversation. */
interface Turn {
  rows: Map<string, RowChange>
  toClear: Map<string, TalkTarget>
  alerts: Map<string, ArrivedMessage>
  /** Set when messages joined the open conversation: whether one of them was the user's. */
  openOwn?: boolean
}

/** Re-inserts, so that a map's order is the order of the latest entries. */
function setLast<V>(map: Map<string, V>, key: string, value: V) {
  map.delete(key)
  map.set(key, value)
}

export function createMessageHandler(deps: MessageEventDeps): (payload: unknown) => void {
  // One creation request per conversation, however many messages arrive before it answers.
  const creating = new Map<string, Unlisted>()
  const queue: MessageEvent[] = []
  let scheduled = false

  const addUnlisted = (event: MessageEvent) => {
    const arrived = { key: event.key, own: event.own, open: false, disturb: false }
    const known = creating.get(event.key)
    if (known) {
      known.summary = event.summary
      if (!event.own) {
        known.unread += 1
        known.announce = arrived
      }
      return
    }
    const unlisted: Unlisted = {
      unread: event.own ? 0 : 1,
      summary: event.summary,
      announce: event.own ? undefined : arrived,
    }
    creating.set(event.key, unlisted)
    void deps.createSession(event.target).then((reply) => {
      creating.delete(event.key)
      if (!reply || deps.talk.findIndex(event.key) >= 0) return
      const session = normalizeSession(reply)
      // The service may count messages the client never saw (sent while it was offline).
      session.unread_num = Math.max(session.unread_num, unlisted.unread)
      session.msg_text = unlisted.summary
      session.updated_at = deps.now()
      deps.talk.addItem(session)
      if (unlisted.announce) {
        deps.alert({ ...unlisted.announce, disturb: session.is_disturb === 1 })
      }
    })
  }

  const addToOpen = (event: MessageEvent, turn: Turn, echo: boolean) => {
    const { record } = event
    // The service announces a change of owner (and a dismissal) with a system line of the group.
    const groupLine =
      record.msg_type === MsgType.System && event.target.talk_mode === TalkMode.Group
    if (MEMBER_CHANGES.has(record.msg_type) || groupLine) void deps.dialogue.updateGroupMembers()
    // The pending record of a message sent from here already stands for its echo.
    if (!echo) deps.dialogue.addDialogueRecord(record)
    if (!event.own) turn.toClear.set(event.key, event.target)
    turn.openOwn = (turn.openOwn ?? false) || event.own
  }

  const apply = (event: MessageEvent, turn: Turn) => {
    // The echo ends the wait whichever conversation is open by now: the user may have moved on
    // since sending, and an id left waiting would be kept for the rest of the day.
    const echo = deps.pending.has(event.record.msg_id)
    if (echo) deps.pending.clear(event.record.msg_id)
    const session = deps.talk.findItem(event.key)
    if (!session) {
      addUnlisted(event)
      return
    }
    const { target } = deps.dialogue
    const open =
      target.talk_mode === event.target.talk_mode && target.to_from_id === event.target.to_from_id
    if (open) addToOpen(event, turn, echo)
    // Read: everything in the open conversation, own messages (sent from another device) and
    // notes to oneself.
    const read = open || event.own || event.target.to_from_id === deps.selfUid()
    const row = turn.rows.get(event.key) ?? { summary: '', read: false, unread: 0 }
    row.summary = event.summary
    if (read) Object.assign(row, { read: true, unread: 0 })
    else row.unread += 1
    setLast(turn.rows, event.key, row)
    // The latest message of a conversation decides its signal.
    const disturb = session.is_disturb === 1
    setLast(turn.alerts, event.key, { key: event.key, own: event.own, open, disturb })
  }

  /** Each row changed in the turn moves to the front once, the latest conversation first. */
  const updateRows = (rows: Map<string, RowChange>) => {
    const updatedAt = deps.now()
    for (const [key, row] of rows) {
      const item = deps.talk.findItem(key)
      if (!item) continue
      const unread = (row.read ? 0 : item.unread_num) + row.unread
      deps.talk.updateMessage(
        { index_name: key, msg_text: row.summary, updated_at: updatedAt },
        true,
      )
      if (unread > 0) deps.talk.updateItem({ index_name: key, unread_num: unread })
    }
  }

  const runTurn = () => {
    scheduled = false
    const turn: Turn = { rows: new Map(), toClear: new Map(), alerts: new Map() }
    for (const event of queue.splice(0, MESSAGE_BATCH)) apply(event, turn)
    updateRows(turn.rows)
    for (const target of turn.toClear.values()) deps.clearUnread(target)
    if (turn.openOwn !== undefined) deps.dialogue.applyLiveInsertScroll(turn.openOwn)
    for (const arrived of turn.alerts.values()) deps.alert(arrived)
    if (queue.length > 0) schedule()
  }

  const schedule = () => {
    if (scheduled) return
    scheduled = true
    deps.schedule(runTurn)
  }

  return (payload) => {
    const event = readEvent(payload, deps.selfUid())
    if (!event) {
      dropMalformed('im.message', payload)
      return
    }
    queue.push(event)
    schedule()
  }
}
