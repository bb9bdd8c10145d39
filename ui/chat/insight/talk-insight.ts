// Asking the service about the open conversation: a summary and the to-dos. Writing them takes
// the service a while, so the request waits up to two minutes and is never repeated on its own;
// the user asks again.
import { reactive } from 'vue'
import type { RequestOptions } from '@/core/api-client'
import { ApiError } from '@/core/api-error'
import type { TalkInsightReply, TalkInsightRequest } from './api'

export const INSIGHT_REQUEST: RequestOptions = { timeout: 120_000, retry: 0 }

export type InsightPost = (
  body: TalkInsightRequest,
  options: RequestOptions,
) => Promise<TalkInsightReply>

export function createTalkInsight(post: InsightPost) {
  const state = reactive({ loading: false, error: '', summary: '', actionItems: '' })
  // Only the latest question may fill the dialog.
  let ticket = 0

  return {
    state,

    async analyse(talkMode: number, toFromId: number): Promise<void> {
      const mine = ++ticket
      state.error = ''
      state.summary = ''
      state.actionItems = ''
      if (!talkMode || !toFromId) {
        state.loading = false
        state.error = '请先选择会话'
        return
      }
      state.loading = true
      try {
        const reply = await post(
          { talk_mode: talkMode, to_from_id: toFromId, task: 'both' },
          INSIGHT_REQUEST,
        )
        if (mine !== ticket) return
        state.summary = typeof reply?.summary === 'string' ? reply.summary : ''
        state.actionItems = typeof reply?.action_items === 'string' ? reply.action_items : ''
      } catch (error) {
        if (mine !== ticket) return
        state.error = error instanceof ApiError ? error.message : String(error)
      } finally {
        if (mine === ticket) state.loading = false
      }
    },
  }
}
