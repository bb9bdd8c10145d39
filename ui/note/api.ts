// Endpoints of the notes library, attachments, sharing and comments.
import { downloadLink } from '@/core/download-link'
import type { ApiBody, ApiReply } from '@/core/api-types'
import { http } from '@/core/http'

const post = (path: string) => http.endpoint<ApiBody, ApiReply>(path, 'POST')

export const fetchArticleList = post('/api/v1/article/list')
export const fetchArticleDetail = post('/api/v1/article/detail')
export const fetchArticleEditor = post('/api/v1/article/editor')
export const fetchArticleDelete = post('/api/v1/article/delete')
export const fetchArticleForeverDelete = post('/api/v1/article/forever-delete')
export const fetchArticleRecover = post('/api/v1/article/recover')
export const fetchArticleRecoverList = post('/api/v1/article/recover-list')
export const fetchArticleMove = post('/api/v1/article/move')
export const fetchArticleAsterisk = post('/api/v1/article/asterisk')
export const fetchArticleTags = post('/api/v1/article/tags')
export const fetchArticleClassifyList = post('/api/v1/article/classify/list')
export const fetchArticleClassifyEdit = post('/api/v1/article/classify/edit')
export const fetchArticleClassifyDelete = post('/api/v1/article/classify/delete')
export const fetchArticleClassifySort = post('/api/v1/article/classify/sort')
export const fetchArticleTagList = post('/api/v1/article/tag/list')
export const fetchArticleTagEdit = post('/api/v1/article/tag/edit')
export const fetchArticleTagDelete = post('/api/v1/article/tag/delete')

export const fetchArticleShareToken = post('/api/v1/article/share-token')
export const fetchArticleShareDetail = post('/api/v1/article/share-detail')
export const fetchArticleCommentList = post('/api/v1/article/comment/list')
export const fetchArticleCommentCreate = post('/api/v1/article/comment/create')
export const fetchArticleCommentDelete = post('/api/v1/article/comment/delete')
export const fetchArticleAnnexUpload = http.endpoint<FormData, ApiReply>(
  '/api/v1/article-annex/upload',
)
export const fetchArticleAnnexDelete = post('/api/v1/article-annex/delete')
export const fetchArticleAnnexForeverDelete = post('/api/v1/article-annex/forever-delete')
export const fetchArticleAnnexRecover = post('/api/v1/article-annex/recover')
export const fetchArticleAnnexRecoverList = post('/api/v1/article-annex/recover-list')

export function articleAnnexDownloadLink(annexId: number): string {
  return downloadLink('/api/v1/article-annex/download', { annex_id: annexId })
}
