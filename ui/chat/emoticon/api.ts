// Endpoints of the user's saved emoticons.
import type { EmptyReply, EmptyRequest } from '@/core/api'
import { http } from '@/core/http'

export interface SavedEmoticon {
  emoticon_id: number
  /** the picture's address */
  url: string
}

export const fetchEmoticonCustomizeList = http.endpoint<EmptyRequest, { items?: SavedEmoticon[] }>(
  '/api/v1/emoticon/customize/list',
  'POST',
)
/** The reply is the new saved emoticon. */
export const fetchEmoticonCustomizeUpload = http.endpoint<FormData, SavedEmoticon>(
  '/api/v1/emoticon/customize/upload',
  'POST',
)
export const fetchEmoticonCustomizeDelete = http.endpoint<{ emoticon_id: number }, EmptyReply>(
  '/api/v1/emoticon/customize/delete',
  'POST',
)
export const fetchEmoticonCustomizeCreate = http.endpoint<{ url: string }, EmptyReply>(
  '/api/v1/emoticon/customize/create',
  'POST',
)
