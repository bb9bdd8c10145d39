// Endpoints of the notes library, attachments, sharing and comments.
import { downloadLink } from '@/core/download-link'
import { http } from '@/core/http'

export const fetchArticleList = http.endpoint('/api/v1/article/list', 'POST')
export const fetchArticleDetail = http.endpoint('/api/v1/article/detail', 'POST')
export const fetchArticleEditor = http.endpoint('/api/v1/article/editor', 'POST')
export const fetchArticleDelete = http.endpoint('/api/v1/article/delete', 'POST')
export const fetchArticleForeverDelete = http.endpoint('/api/v1/article/forever-delete', 'POST')
export const fetchArticleRecover = http.endpoint('/api/v1/article/recover', 'POST')
export const fetchArticleRecoverList = http.endpoint('/api/v1/article/recover-list', 'POST')
export const fetchArticleMove = http.endpoint('/api/v1/article/move', 'POST')
export const fetchArticleAsterisk = http.endpoint('/api/v1/article/asterisk', 'POST')
export const fetchArticleTags = http.endpoint('/api/v1/article/tags', 'POST')
export const fetchArticleClassifyList = http.endpoint('/api/v1/article/classify/list', 'POST')
export const fetchArticleClassifyEdit = http.endpoint('/api/v1/article/classify/edit', 'POST')
export const fetchArticleClassifyDelete = http.endpoint('/api/v1/article/classify/delete', 'POST')
export const fetchArticleClassifySort = http.endpoint('/api/v1/article/classify/sort', 'POST')
export const fetchArticleTagList = http.endpoint('/api/v1/article/tag/list', 'POST')
export const fetchArticleTagEdit = http.endpoint('/api/v1/article/tag/edit', 'POST')
export const fetchArticleTagDelete = http.endpoint('/api/v1/article/tag/delete', 'POST')

export const fetchArticleShareToken = http.endpoint('/api/v1/article/share-token', 'POST')
export const fetchArticleShareDetail = http.endpoint('/api/v1/article/share-detail', 'POST')
export const fetchArticleCommentList = http.endpoint('/api/v1/article/comment/list', 'POST')
export const fetchArticleCommentCreate = http.endpoint('/api/v1/article/comment/create', 'POST')
export const fetchArticleCommentDelete = http.endpoint('/api/v1/article/comment/delete', 'POST')
export const fetchArticleAnnexUpload = http.endpoint<FormData>('/api/v1/article-annex/upload')
export const fetchArticleAnnexDelete = http.endpoint('/api/v1/article-annex/delete', 'POST')
export const fetchArticleAnnexForeverDelete = http.endpoint(
  '/api/v1/article-annex/forever-delete',
  'POST',
)
export const fetchArticleAnnexRecover = http.endpoint('/api/v1/article-annex/recover', 'POST')
export const fetchArticleAnnexRecoverList = http.endpoint(
  '/api/v1/article-annex/recover-list',
  'POST',
)

export function articleAnnexDownloadLink(annexId: number): string {
  return downloadLink('/api/v1/article-annex/download', { annex_id: annexId })
}
