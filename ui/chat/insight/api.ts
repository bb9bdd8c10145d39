// The conversation insight: the service reads the recent messages and writes both texts.
import { http } from '@/core/http'
import type { TalkTarget } from '../api'

export interface TalkInsightRequest extends TalkTarget {
  /** "both": the summary and the action items in one reply */
  task: 'both'
}

export interface TalkInsightReply {
  summary?: string
  action_items?: string
}

export const fetchAiTalkInsight = http.endpoint<TalkInsightRequest, TalkInsightReply>(
  '/api/v1/ai/talk-insight',
  'POST',
)
