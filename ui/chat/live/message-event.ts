// A new message from the socket: into the open conversation, or onto its row in the session list,
// or, for a conversation the list does not hold yet, into a row created for it.
import type { TalkTarget } from '../api'
import type { useDialogueStore } from '../dialogue-store'
import { MsgType } from '../model/message-kinds'
import {
  DeliveryStatus,
  messageSummary,
  parseMessage,
  type MessageRecord,
  type WireMessageRecord,
} from '../model/message-record'
import { normalizeSession } from '../model/session-record'
import { TalkMode, indexName } from '../model/talk-mode'
import type { useTalkStore } from '../talk-store'
import type { ArrivedMessage } from './message-alert'
import { asFields, dropMalformed, readInt } from './payload'

/** Group events after which the open group's member list is loaded again. */
const MEMBER_CHANGES = new Set<number>([
  MsgType.GroupJoin,
  MsgType.GroupQuit,
  MsgType.GroupKick,
  MsgType.GroupMute,
  MsgType.GroupUnmute,
  MsgType.MemberMute,
  MsgType.MemberUnmute,
])

/** The ids of messages this client sent and whose echo has not come back yet. */
export interface PendingEcho {
  has(msgId: string): boolean
  clear(msgId: string): void
}

export interface MessageEventDeps {
  talk: Pick<
    ReturnType<typeof useTalkStore>,
    'findIndex' | 'findItem' | 'addItem' | 'updateMessage'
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

export function createMessageHandler(deps: MessageEventDeps): (payload: unknown) => void {
  // One creation request per conversation, however many messages arrive before it answers.
  const creating = new Map<string, Unlisted>()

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

  const addToOpen = (event: MessageEvent, disturb: boolean) => {
    const { record } = event
    if (MEMBER_CHANGES.has(record.msg_type)) void deps.dialogue.updateGroupMembers()
    // The pending record of a message sent from here already stands for its echo.
    if (deps.pending.has(record.msg_id)) deps.pending.clear(record.msg_id)
    else deps.dialogue.addDialogueRecord(record)
    deps.talk.updateMessage(
      { index_name: event.key, msg_text: event.summary, updated_at: deps.now() },
      true,
    )
    if (!event.own) deps.clearUnread(event.target)
    deps.dialogue.applyLiveInsertScroll(event.own)
    deps.alert({ key: event.key, own: event.own, open: true, disturb })
  }

  return (payload) => {
    const event = readEvent(payload, deps.selfUid())
    if (!event) {
      dropMalformed('im.message', payload)
      return
    }
    const session = deps.talk.findItem(event.key)
    if (!session) {
      addUnlisted(event)
      return
    }
    const disturb = session.is_disturb === 1
    const { target } = deps.dialogue
    if (
      target.talk_mode === event.target.talk_mode &&
      target.to_from_id === event.target.to_from_id
    ) {
      addToOpen(event, disturb)
      return
    }
    // Own messages (sent from another device) and notes to oneself count as read.
    const read = event.own || event.target.to_from_id === deps.selfUid()
    deps.talk.updateMessage(
      { index_name: event.key, msg_text: event.summary, updated_at: deps.now() },
      read,
    )
    deps.alert({ key: event.key, own: event.own, open: false, disturb })
  }
}
