// The history dialog's pages: one kind of message of the open conversation at a time, newest
// first, 30 to a page, continued by the service's cursor. Switching the kind starts again at the
// first page; a page that arrives for a kind no longer shown is dropped.
import { reactive } from 'vue'
import type { ApiError } from '@/core/api-error'
import type { MessageRecordsReply, TalkTarget } from '../api'
import { MsgType } from '../model/message-kinds'
import { DeliveryStatus, parseMessage, type MessageRecord } from '../model/message-record'

export const HISTORY_PAGE_SIZE = 30

export interface HistoryTab {
  label: string
  msgType: number
  groupsOnly?: boolean
}

const TABS: readonly HistoryTab[] = [
  { label: '全部', msgType: 0 },
  { label: '图片', msgType: MsgType.Image },
  { label: '音频', msgType: MsgType.Audio },
  { label: '视频', msgType: MsgType.Video },
  { label: '文件', msgType: MsgType.File },
  { label: '会话', msgType: MsgType.Forward },
  { label: '代码', msgType: MsgType.Code },
  { label: '位置', msgType: MsgType.Location },
  { label: '群投票', msgType: MsgType.Vote, groupsOnly: true },
]

export function historyTabs(isGroup: boolean): HistoryTab[] {
  return TABS.filter((tab) => isGroup || !tab.groupsOnly)
}

export interface HistoryRequest extends TalkTarget {
  msg_type: number
  cursor: number
  limit: number
  /** the day to page back from, "YYYY-MM-DD"; absent for the newest messages */
  date?: string
}

export type HistoryFetch = (
  request: HistoryRequest,
) => Promise<[ApiError, null] | [null, MessageRecordsReply]>

export function createHistoryLoader(deps: { target(): TalkTarget; fetch: HistoryFetch }) {
  const state = reactive({
    msgType: 0,
    /** the day chosen in the calendar, empty for the newest messages */
    date: '',
    cursor: 0,
    loading: false,
    records: [] as MessageRecord[],
  })
  // Each change of kind or day starts a new series; pages of an older series are dropped.
  let series = 0
  let running = false

  function restart() {
    series++
    running = false
    state.cursor = 0
    state.loading = false
  }

  return {
    state,

    setType(msgType: number) {
      state.msgType = msgType
      restart()
    },

    setDate(date: string) {
      state.date = date
      restart()
    },

    /**
     * The next page; answers whether more may follow (true also after a failure, to retry), or
     * null when it did nothing: a page is already on its way, or the kind changed meanwhile.
     */
    async load(): Promise<boolean | null> {
      if (running) return null
      const mine = series
      const sent = state.cursor
      running = true
      if (sent === 0) state.loading = true
      const [err, reply] = await deps.fetch({
        ...deps.target(),
        msg_type: state.msgType,
        cursor: sent,
        limit: HISTORY_PAGE_SIZE,
        ...(state.date ? { date: state.date } : {}),
      })
      if (mine !== series) return null
      running = false
      state.loading = false
      if (err) return true
      const items = reply.items ?? []
      if (sent === 0) state.records = []
      if (items.length > 0) state.cursor = Number(reply.cursor ?? 0)
      state.records.push(
        ...items.map((wire) => ({ ...parseMessage(wire), status: DeliveryStatus.Sent })),
      )
      return items.length >= HISTORY_PAGE_SIZE
    },
  }
}

export type HistoryLoader = ReturnType<typeof createHistoryLoader>
