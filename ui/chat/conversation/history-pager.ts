// Pages through the open conversation's history by cursor: backwards from the newest page or from
// the page around a found message, and, for a window that stops short of the newest message,
// forwards until it reaches it. The message list owns one pager: it resets it whenever the window
// is laid anew and asks for a page whenever the line at the top, or at the bottom, comes into view.
import { ref } from 'vue'
import { callApi } from '@/core/api-call'
import type { ApiError } from '@/core/api-error'
import { fetchMessageRecords, fetchMessageRecordsAround, type MessageRecordsReply } from '../api'
import { useAsyncMessageStore } from './async-message-store'
import { useDialogueStore } from './dialogue-store'
import { DeliveryStatus, parseMessage, type MessageRecord } from '../model/message-record'
import { keepUnchanged } from './recent-pages'

export const PAGE_SIZE = 30

export const LoadState = { Idle: 1, Loading: 2, NoMore: 3 } as const
export type LoadStateValue = (typeof LoadState)[keyof typeof LoadState]

export const LOAD_MORE_TEXTS: Record<LoadStateValue, string> = {
  [LoadState.Idle]: '加载更多消息',
  [LoadState.Loading]: '加载数据中...',
  [LoadState.NoMore]: '― 没有更多消息 ―',
}

/** A reply's records, oldest first, as delivered. */
function oldestFirst(reply: MessageRecordsReply): MessageRecord[] {
  return (reply.items ?? [])
    .map((wire) => ({ ...parseMessage(wire), status: DeliveryStatus.Sent }))
    .reverse()
}

/** One side's state, and a load that only the latest request may finish. */
function createSide(initial: LoadStateValue) {
  const state = ref<LoadStateValue>(initial)
  let ticket = 0
  return {
    state,
    reset(value: LoadStateValue) {
      ticket++
      state.value = value
    },
    /** Answers whether a page was added; ignored while loading or at the end unless forced. */
    async load(page: () => Promise<boolean | undefined>, force = false): Promise<boolean> {
      if (state.value !== LoadState.Idle && !force) return false
      const mine = ++ticket
      state.value = LoadState.Loading
      const more = await page()
      if (mine !== ticket) return false
      state.value = more === undefined || more ? LoadState.Idle : LoadState.NoMore
      return more !== undefined
    },
  }
}

export function createHistoryPager() {
  const dialogue = useDialogueStore()
  const older = createSide(LoadState.Idle)
  const newer = createSide(LoadState.NoMore)
  let cursor = 0
  let newerCursor = 0
  // Changes whenever the window is laid anew: a page asked for before belongs to another window.
  let layout = 0

  /** Runs the request; answers its reply only while the window it was made for is still shown. */
  async function ask<T>(
    request: () => Promise<[ApiError, null] | [null, T]>,
  ): Promise<T | undefined> {
    const serial = dialogue.serial
    const mine = layout
    const [err, reply] = await request()
    return err || serial !== dialogue.serial || mine !== layout ? undefined : reply
  }

  /** The window holds the newest message: held live messages and the unsent ones follow it. */
  function reachEnd() {
    newer.reset(LoadState.NoMore)
    dialogue.joinLiveEnd()
    const { talk_mode, to_from_id } = dialogue.target
    // Messages still sending or failed are not in the history yet: they follow the newest page.
    dialogue.pushDialogueRecords(useAsyncMessageStore().unsentRecords(talk_mode, to_from_id))
  }

  /** One page before the loaded ones: true when more may exist, false at the start of history. */
  async function olderPage(): Promise<boolean | undefined> {
    const { talk_mode, to_from_id } = dialogue.target
    const sent = cursor
    const reply = await ask(() =>
      callApi(
        fetchMessageRecords,
        { talk_mode, to_from_id, cursor: sent, limit: PAGE_SIZE },
        { error: false },
      ),
    )
    if (!reply) return undefined
    const items = oldestFirst(reply)
    if (sent === 0) {
      // The newest page replaces what the list showed meanwhile (a page remembered from before).
      const kept = keepUnchanged(items, dialogue.records)
      dialogue.clearDialogueRecord()
      dialogue.unshiftDialogueRecord(kept)
      reachEnd()
    } else {
      dialogue.unshiftDialogueRecord(items)
    }
    cursor = Number(reply.cursor ?? 0)
    return items.length >= PAGE_SIZE
  }

  /** One page after the loaded ones: true while the newest is not reached. */
  async function newerPage(): Promise<boolean | undefined> {
    const { talk_mode, to_from_id } = dialogue.target
    const sent = newerCursor
    const reply = await ask(() =>
      callApi(
        fetchMessageRecords,
        { talk_mode, to_from_id, direction: 'newer', newer_cursor: sent, limit: PAGE_SIZE },
        { error: false },
      ),
    )
    if (!reply) return undefined
    dialogue.pushDialogueRecords(oldestFirst(reply))
    newerCursor = Number(reply.newer_cursor ?? 0)
    if (newerCursor === 0) reachEnd()
    return newerCursor !== 0
  }

  return {
    /** The top line's state: older pages. */
    state: older.state,
    /** The bottom line's state: newer pages; NoMore once the window holds the newest. */
    newerState: newer.state,

    reset() {
      cursor = 0
      newerCursor = 0
      layout++
      older.reset(LoadState.Idle)
      newer.reset(LoadState.NoMore)
    },

    /** The next older page (the newest when nothing is loaded yet, or when forced). */
    load: (force = false) => older.load(olderPage, force),

    /** The next newer page of a window short of the newest. */
    loadNewer: () => newer.load(newerPage),

    /**
     * The page around `msgId`, in place of what was loaded. Answers whether it holds the message
     * (false when the message is gone or the request failed: the list then shows the newest page
     * instead), or undefined when the window was laid anew meanwhile.
     */
    async loadAround(msgId: string): Promise<boolean | undefined> {
      const { talk_mode, to_from_id } = dialogue.target
      const mine = layout
      older.reset(LoadState.Loading)
      const reply = await ask(() =>
        callApi(fetchMessageRecordsAround, {
          talk_mode,
          to_from_id,
          msg_id: msgId,
          limit: PAGE_SIZE,
        }),
      )
      if (mine !== layout) return undefined
      if (!reply) {
        older.reset(LoadState.Idle)
        return false
      }
      const items = oldestFirst(reply)
      dialogue.clearDialogueRecord()
      dialogue.unshiftDialogueRecord(items)
      cursor = Number(reply.cursor ?? 0)
      newerCursor = Number(reply.newer_cursor ?? 0)
      older.reset(cursor === 0 ? LoadState.NoMore : LoadState.Idle)
      if (newerCursor === 0) reachEnd()
      else newer.reset(LoadState.Idle)
      return items.some((record) => record.msg_id === msgId)
    },
  }
}

export type HistoryPager = ReturnType<typeof createHistoryPager>
