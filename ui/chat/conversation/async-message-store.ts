// Messages the user sent that the service has not confirmed yet. Each one shows at once as a
// pending bubble in its conversation and is delivered in the background, retried with growing
// waits; the bubble turns sent or failed. A failed one can be sent again under its own id: the
// service stores a message id once, so a retry never doubles a message.
import { defineStore } from 'pinia'
import { markRaw, nextTick } from 'vue'
import { callApi } from '@/core/api-call'
import { toastError } from '@/core/global-services'
import { useUserStore } from '@/core/user-store'
import { nowText } from '@/core/time-text'
import { fetchMessageSend, type MessageSendRequest } from '../api'
import { useDialogueStore } from './dialogue-store'
import { MsgType, SEND_TYPES } from '../model/message-kinds'
import {
  DeliveryStatus,
  newClientMsgId,
  type MessageRecord,
  type QuoteSummary,
} from '../model/message-record'

/** The wait before retry n (n = 0, 1, ... RETRY_LIMIT - 1) is n times this. */
export const RETRY_STEP_MS = 1500
/** Retries after the first attempt, so a message is sent at most RETRY_LIMIT + 1 times. */
export const RETRY_LIMIT = 6
/** A repeated mute text is not shown again within this time. */
export const MUTE_TEXT_QUIET_MS = 2800

export const SEND_FAILED_TEXT = '发送失败'
export const QUOTE_FALLBACK_TEXT = '查看消息'

/** Refusals that another attempt cannot change. */
const FINAL_REFUSALS = ['全员禁言', '已被群主或管理员禁言', '此群聊已解散', '暂无权限发送消息']
/** Refusals that several queued messages meet together: one toast for all of them. */
const MUTE_REFUSALS = ['全员禁言', '已被群主或管理员禁言']

const MSG_TYPE_BY_SEND_TYPE: Record<string, number> = Object.fromEntries(
  Object.entries(SEND_TYPES).map(([code, type]) => [type, Number(code)]),
)

/** A send request before the store gives it its client message id. */
export type AsyncSendRequest = Omit<MessageSendRequest, 'msg_id'>

export type PendingSend = MessageSendRequest & { msg_id: string }

/**
 * Ids kept waiting for their echo at most: an echo can be lost (the connection was down when the
 * service sent it, and it is not sent again), so without a bound every such id would stay for the
 * life of the page. The oldest go first; they were settled long ago, and a late echo of one only
 * finds its record already in the list, which adds no second bubble.
 */
export const PENDING_ECHO_CAPACITY = 1000

/**
 * Ids of messages this client sent whose echo over the realtime channel has not come back yet.
 * The realtime dispatch asks `has` to recognise the echo and then `clear`s it.
 */
export class MsgIdsCache {
  /** In the order they were added: a set iterates oldest first. */
  private readonly ids = new Set<string>()

  add(id: string): void {
    this.ids.delete(id)
    this.ids.add(id)
    if (this.ids.size > PENDING_ECHO_CAPACITY) this.ids.delete(this.ids.values().next().value!)
  }

  has(id: string): boolean {
    return this.ids.has(id)
  }

  clear(id: string): void {
    this.ids.delete(id)
  }
}

// When each mute text was last shown; the owner is this module for the life of the page.
const muteTextShownAt = new Map<string, number>()

function showFailure(text: string): void {
  if (MUTE_REFUSALS.some((part) => text.includes(part))) {
    const last = muteTextShownAt.get(text)
    const now = Date.now()
    if (last !== undefined && now - last < MUTE_TEXT_QUIET_MS) return
    muteTextShownAt.set(text, now)
  }
  toastError(text)
}

function isOpenConversation(request: AsyncSendRequest): boolean {
  const { target } = useDialogueStore()
  return target.talk_mode === request.talk_mode && target.to_from_id === request.to_from_id
}

function quoteOf(quoteId: string | undefined): Partial<QuoteSummary> {
  if (!quoteId) return {}
  const quoted = useDialogueStore().records.find((record) => record.msg_id === quoteId)
  if (!quoted) return {}
  const content = quoted.extra.content
  return {
    quote_id: quoteId,
    msg_type: MsgType.Text,
    nickname: quoted.nickname,
    content: typeof content === 'string' && content !== '' ? content : QUOTE_FALLBACK_TEXT,
  }
}

function pendingRecord(request: PendingSend): MessageRecord {
  const user = useUserStore()
  return {
    msg_id: request.msg_id,
    sequence: 0,
    msg_type: MSG_TYPE_BY_SEND_TYPE[request.type] ?? MsgType.Text,
    from_id: user.uid,
    nickname: user.nickname,
    avatar: user.avatar,
    is_revoked: 2,
    send_time: nowText(),
    extra: request.body,
    quote: quoteOf(request.quote_id),
    status: DeliveryStatus.Sending,
  }
}

export const useAsyncMessageStore = defineStore('async-message', {
  state: () => ({
    /** requests in flight, oldest first */
    items: [] as PendingSend[],
    /** requests that finally failed, by id, kept so that the user can send them again */
    failed: {} as Record<string, PendingSend>,
    /** the bubble of every message not delivered yet (sending or failed), by id */
    unsent: {} as Record<string, MessageRecord>,
    msgIdsCache: markRaw(new MsgIdsCache()),
  }),
  getters: {
    /**
     * The undelivered messages of a conversation, oldest first: the service does not have them,
     * so its history cannot show them when the conversation is opened again.
     */
    unsentRecords:
      (state) =>
      (talkMode: number, toFromId: number): MessageRecord[] => {
        const ids = new Set(
          [...state.items, ...Object.values(state.failed)]
            .filter((item) => item.talk_mode === talkMode && item.to_from_id === toFromId)
            .map((item) => item.msg_id),
        )
        // `unsent` keeps the order in which the messages were written.
        return Object.values(state.unsent)
          .filter((record) => ids.has(record.msg_id))
          .map((record) => ({ ...record }))
      },
  },
  actions: {
    /** Shows the message at once and delivers it in the background; answers its client id. */
    addAsyncMessage(request: AsyncSendRequest): string {
      const pending: PendingSend = { ...request, msg_id: newClientMsgId() }
      const record = pendingRecord(pending)
      this.unsent[pending.msg_id] = record
      // Only the open conversation's list holds records; a message for another one (a note
      // shared with a friend from the notes view) shows when that conversation is opened.
      if (isOpenConversation(request)) {
        const dialogue = useDialogueStore()
        // Written while reading older messages: the newest come back, this one after them.
        if (!dialogue.atLiveEnd) dialogue.showLatest()
        dialogue.addDialogueRecord({ ...record })
        void nextTick(() => dialogue.scrollToBottom())
      }
      this.start(pending)
      return pending.msg_id
    },

    /** Sends a failed message again under the same id; false when there is nothing to resend. */
    resendAsyncMessage(msgId: string): boolean {
      const request = this.failed[msgId]
      if (!request) return false
      delete this.failed[msgId]
      this.mark(msgId, DeliveryStatus.Sending)
      this.start(request)
      return true
    },

    start(request: PendingSend) {
      this.items.push(request)
      this.msgIdsCache.add(request.msg_id)
      void this.deliver(request)
    },

    async deliver(request: PendingSend) {
      for (let retry = 0; ; retry++) {
        const [err] = await callApi(fetchMessageSend, request, { error: false })
        if (!err) return this.settle(request, DeliveryStatus.Sent)
        const text = err.message
        if (FINAL_REFUSALS.some((part) => text.includes(part))) {
          showFailure(text)
          return this.settle(request, DeliveryStatus.Failed)
        }
        if (retry >= RETRY_LIMIT) {
          console.error('Failed to send message after', RETRY_LIMIT, 'retries')
          showFailure(text || SEND_FAILED_TEXT)
          return this.settle(request, DeliveryStatus.Failed)
        }
        await new Promise((resolve) => setTimeout(resolve, retry * RETRY_STEP_MS))
        // The echo came back while this attempt's reply was lost: the service has the message.
        if (!this.msgIdsCache.has(request.msg_id)) return this.settle(request, DeliveryStatus.Sent)
      }
    },

    settle(request: PendingSend, status: number) {
      this.items = this.items.filter((item) => item.msg_id !== request.msg_id)
      if (status === DeliveryStatus.Failed) {
        this.msgIdsCache.clear(request.msg_id)
        this.failed[request.msg_id] = request
      }
      this.mark(request.msg_id, status)
      if (status === DeliveryStatus.Sent) delete this.unsent[request.msg_id]
    },

    mark(msgId: string, status: number) {
      const record = this.unsent[msgId]
      if (record) record.status = status
      useDialogueStore().updateDialogueRecord({ msg_id: msgId, status })
    },
  },
})
