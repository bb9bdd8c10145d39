// Endpoints of the conversation insight and the custom emoticons.
import { http } from '@/core/http'

export const fetchAiTalkInsight = http.endpoint('/api/v1/ai/talk-insight', 'POST')

export const fetchEmoticonCustomizeList = http.endpoint('/api/v1/emoticon/customize/list', 'POST')
export const fetchEmoticonCustomizeCreate = http.endpoint(
  '/api/v1/emoticon/customize/create',
  'POST',
)
export const fetchEmoticonCustomizeDelete = http.endpoint(
  '/api/v1/emoticon/customize/delete',
  'POST',
)
export const fetchEmoticonCustomizeUpload = http.endpoint<FormData>(
  '/api/v1/emoticon/customize/upload',
)
