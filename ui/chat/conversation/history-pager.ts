// Pages backwards through the open conversation's history by cursor. The message list owns one
// pager: it resets it when another conversation opens and asks for a page whenever the load-more
// line comes into view.
import { ref } from 'vue'
import { callApi } from '@/core/api-call'
import { fetchMessageRecords } from '../api'
import { useAsyncMessageStore } from './async-message-store'
import { useDialogueStore } from './dialogue-store'
import { DeliveryStatus, parseMessage } from '../model/message-record'
import { keepUnchanged } from './recent-pages'

export const PAGE_SIZE = 30

export const LoadState = { Idle: 1, Loading: 2, NoMore: 3 } as const
export type LoadStateValue = (typeof LoadState)[keyof typeof LoadState]

export const LOAD_MORE_TEXTS: Record<LoadStateValue, string> = {
  [LoadState.Idle]: '加载更多消息',
  [LoadState.Loading]: '加载数据中...',
  [LoadState.NoMore]: '― 没有更多消息 ―',
}

export function createHistoryPager() {
  const dialogue = useDialogueStore()
  const state = ref<LoadStateValue>(LoadState.Idle)
  let cursor = 0
  // Only the latest load may set the state; an overtaken one finishes without effect.
  let ticket = 0

  /** One page before the loaded ones: true when more may exist, false at the start of history. */
  async function loadPage(): Promise<boolean | undefined> {
    const serial = dialogue.serial
    const { talk_mode, to_from_id } = dialogue.target
    const sent = cursor
    const [err, reply] = await callApi(
      fetchMessageRecords,
      { talk_mode, to_from_id, cursor: sent, limit: PAGE_SIZE },
      { error: false },
    )
    // A page for a conversation that is no longer open is dropped whole.
    if (err || serial !== dialogue.serial) return undefined
    const parsed = (reply.items ?? []).map((wire) => ({
      ...parseMessage(wire),
      status: DeliveryStatus.Sent,
    }))
    // The newest page replaces what the list showed meanwhile (a page remembered from before).
    const items = sent === 0 ? keepUnchanged(parsed, dialogue.records) : parsed
    if (sent === 0) {
      dialogue.clearDialogueRecord()
      // Messages still sending or failed are not in the history yet: they follow the newest page.
      for (const record of useAsyncMessageStore().unsentRecords(talk_mode, to_from_id))
        dialogue.addDialogueRecord(record)
    }
    dialogue.unshiftDialogueRecord(items.reverse())
    cursor = Number(reply.cursor ?? 0)
    return items.length >= PAGE_SIZE
  }

  return {
    state,

    reset() {
      cursor = 0
      ticket++
      state.value = LoadState.Idle
    },

    /** Answers whether a page was added; ignored while loading or at the end unless forced. */
    async load(force = false): Promise<boolean> {
      if (state.value !== LoadState.Idle && !force) return false
      const mine = ++ticket
      state.value = LoadState.Loading
      const more = await loadPage()
      if (mine !== ticket) return false
      if (more === undefined) {
        state.value = LoadState.Idle
        return false
      }
      state.value = more ? LoadState.Idle : LoadState.NoMore
      return true
    },
  }
}

export type HistoryPager = ReturnType<typeof createHistoryPager>
