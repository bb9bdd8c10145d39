// Endpoints of the conversation insight and the custom emoticons.
import type { ApiBody, ApiReply } from '@/core/api-types'
import { http } from '@/core/http'

export const fetchAiTalkInsight = http.endpoint<ApiBody, ApiReply>(
  '/api/v1/ai/talk-insight',
  'POST',
)

export const fetchEmoticonCustomizeList = http.endpoint<ApiBody, ApiReply>(
  '/api/v1/emoticon/customize/list',
  'POST',
)
export const fetchEmoticonCustomizeCreate = http.endpoint<ApiBody, ApiReply>(
  '/api/v1/emoticon/customize/create',
  'POST',
)
export const fetchEmoticonCustomizeDelete = http.endpoint<ApiBody, ApiReply>(
  '/api/v1/emoticon/customize/delete',
  'POST',
)
export const fetchEmoticonCustomizeUpload = http.endpoint<FormData, ApiReply>(
  '/api/v1/emoticon/customize/upload',
)
