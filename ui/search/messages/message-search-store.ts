// The message search: what is looked for, its filters, the pages found so far and their state.
// Results come newest first; the panel shows them grouped by conversation, each conversation where
// its newest result put it.
import { defineStore } from 'pinia'
import { markRaw } from 'vue'
import { callApi } from '@/core/api-call'
import { parseMessage, type MessageRecord } from '@/chat/model/message-record'
import type { SearchTalk } from '@/chat/model/search-port'
import { indexName } from '@/chat/model/talk-mode'
import { fetchSearchMessages, type MessageSearchItem, type MessageSearchRequest } from '../api'
import type { HitRange } from './hit-text'

export const SEARCH_PAGE = 20

export interface SearchFilters {
  talk: SearchTalk | null
  /** 0 for every sender */
  fromId: number
  /** 0 for every kind */
  msgType: number
  /** "YYYY-MM-DD", both included; null for any day */
  dates: [string, string] | null
}

export interface FoundMessage {
  key: string
  talk_mode: number
  to_from_id: number
  name: string
  avatar: string
  record: MessageRecord
  text: string
  hits: HitRange[]
}

export type SearchRow =
  | { type: 'talk'; key: string; name: string; avatar: string; count: number }
  | { type: 'hit'; key: string; found: FoundMessage }

export const SearchStatus = { Idle: 0, Loading: 1, Loaded: 2, Failed: 3 } as const
export type SearchStatusValue = (typeof SearchStatus)[keyof typeof SearchStatus]

const noFilters = (): SearchFilters => ({ talk: null, fromId: 0, msgType: 0, dates: null })

function readFound(item: MessageSearchItem): FoundMessage {
  return {
    key: indexName(item.talk_mode, item.to_from_id),
    talk_mode: item.talk_mode,
    to_from_id: item.to_from_id,
    name: item.name ?? '',
    avatar: item.avatar ?? '',
    record: parseMessage(item.record),
    text: item.text ?? '',
    hits: Array.isArray(item.hits) ? item.hits : [],
  }
}

/** The results as rows: a heading per conversation, then its results, newest first. */
export function groupRows(found: readonly FoundMessage[]): SearchRow[] {
  const groups = new Map<string, FoundMessage[]>()
  for (const item of found) {
    const group = groups.get(item.key)
    if (group) group.push(item)
    else groups.set(item.key, [item])
  }
  return [...groups.values()].flatMap(([first, ...rest]) => [
    {
      type: 'talk' as const,
      key: `talk:${first.key}`,
      name: first.name,
      avatar: first.avatar,
      count: rest.length + 1,
    },
    ...[first, ...rest].map((item) => ({
      type: 'hit' as const,
      key: `hit:${item.record.msg_id}`,
      found: item,
    })),
  ])
}

// Only the latest search may fill the results; an overtaken one ends without effect.
let ticket = 0

export const useMessageSearchStore = defineStore('message-search', {
  state: () => ({
    open: false,
    keyword: '',
    filters: noFilters(),
    found: [] as FoundMessage[],
    cursor: 0,
    more: false,
    status: SearchStatus.Idle as SearchStatusValue,
    /** why the last page failed, as the service said */
    failure: '',
  }),
  getters: {
    rows: (state): SearchRow[] => groupRows(state.found),
  },
  actions: {
    /** Opens the panel for `keyword`, in one conversation when `talk` is given. */
    openSearch({ keyword = '', talk }: { keyword?: string; talk?: SearchTalk }) {
      this.$patch({ open: true, keyword, filters: { ...noFilters(), talk: talk ?? null } })
      void this.search()
    },

    close() {
      ticket++
      this.$reset()
    },

    /** The first page for the keyword and filters as they are now. */
    async search() {
      ticket++
      this.$patch({ found: [], cursor: 0, more: false, failure: '', status: SearchStatus.Idle })
      if (!this.keyword.trim()) return
      await this.loadPage()
    },

    /** The next page, when there is one and none is on its way. */
    async loadMore() {
      if (!this.more || this.status === SearchStatus.Loading) return
      await this.loadPage()
    },

    async loadPage() {
      const mine = ticket
      this.status = SearchStatus.Loading
      const [err, reply] = await callApi(fetchSearchMessages, this.request(), { error: false })
      if (mine !== ticket) return
      if (err) {
        this.$patch({ status: SearchStatus.Failed, failure: err.message || '搜索失败' })
        return
      }
      // Results are only ever shown, never changed: no need for deep reactivity.
      const items = (reply.items ?? []).map((item) => markRaw(readFound(item)))
      this.found = [...this.found, ...items]
      this.cursor = Number(reply.cursor ?? 0)
      this.more = items.length >= SEARCH_PAGE
      this.status = SearchStatus.Loaded
    },

    request(): MessageSearchRequest {
      const { talk, fromId, msgType, dates } = this.filters
      return {
        keyword: this.keyword.trim(),
        ...(talk ? { talk_mode: talk.talk_mode, to_from_id: talk.to_from_id } : {}),
        ...(fromId ? { from_id: fromId } : {}),
        ...(msgType ? { msg_type: msgType } : {}),
        ...(dates ? { date_from: dates[0], date_to: dates[1] } : {}),
        cursor: this.cursor,
        limit: SEARCH_PAGE,
      }
    },
  },
})
