// Endpoints of the notes library, attachments, sharing and comments.
import type { EmptyReply, EmptyRequest } from '@/core/api'
import { downloadLink } from '@/core/download-link'
import { http } from '@/core/http'
import type {
  AnnexRecord,
  CategoryRecord,
  CommentRecord,
  ListQuery,
  NoteDetail,
  NoteSummary,
  RecycledAnnex,
  RecycledNote,
  ShareDetailReply,
  TagRecord,
} from './records'

interface ArticleIdRequest {
  article_id: number
}
interface AnnexIdRequest {
  annex_id: number
}
interface Items<T> {
  items?: T[]
}
/** Comment calls on someone else's shared note carry the share token. */
interface CommentScope extends ArticleIdRequest {
  share_token?: string
}

export interface EditorRequest extends ArticleIdRequest {
  classify_id: number
  title: string
  md_content: string
}
export interface EditorReply {
  article_id: number
  title: string
  abstract: string
  image: string
}

export const fetchArticleList = http.endpoint<ListQuery, Items<NoteSummary>>(
  '/api/v1/article/list',
  'POST',
)
export const fetchArticleDetail = http.endpoint<ArticleIdRequest, NoteDetail>(
  '/api/v1/article/detail',
  'POST',
)
export const fetchArticleEditor = http.endpoint<EditorRequest, EditorReply>(
  '/api/v1/article/editor',
  'POST',
)
export const fetchArticleDelete = http.endpoint<ArticleIdRequest, EmptyReply>(
  '/api/v1/article/delete',
  'POST',
)
export const fetchArticleForeverDelete = http.endpoint<ArticleIdRequest, EmptyReply>(
  '/api/v1/article/forever-delete',
  'POST',
)
export const fetchArticleRecover = http.endpoint<ArticleIdRequest, EmptyReply>(
  '/api/v1/article/recover',
  'POST',
)
export const fetchArticleRecoverList = http.endpoint<EmptyRequest, Items<RecycledNote>>(
  '/api/v1/article/recover-list',
  'POST',
)
export const fetchArticleMove = http.endpoint<
  ArticleIdRequest & { classify_id: number },
  EmptyReply
>('/api/v1/article/move', 'POST')
/** action 1 stars, 2 unstars */
export const fetchArticleAsterisk = http.endpoint<
  ArticleIdRequest & { action: number },
  EmptyReply
>('/api/v1/article/asterisk', 'POST')
export const fetchArticleTags = http.endpoint<ArticleIdRequest & { tag_ids: number[] }, EmptyReply>(
  '/api/v1/article/tags',
  'POST',
)
export const fetchArticleClassifyList = http.endpoint<EmptyRequest, Items<CategoryRecord>>(
  '/api/v1/article/classify/list',
  'POST',
)
export const fetchArticleClassifyEdit = http.endpoint<
  { name: string; classify_id?: number },
  { classify_id: number }
>('/api/v1/article/classify/edit', 'POST')
export const fetchArticleClassifyDelete = http.endpoint<{ classify_id: number }, EmptyReply>(
  '/api/v1/article/classify/delete',
  'POST',
)
export const fetchArticleClassifySort = http.endpoint<{ classify_ids: number[] }, EmptyReply>(
  '/api/v1/article/classify/sort',
  'POST',
)
export const fetchArticleTagList = http.endpoint<EmptyRequest, { tags?: TagRecord[] }>(
  '/api/v1/article/tag/list',
  'POST',
)
export const fetchArticleTagEdit = http.endpoint<
  { tag_id: number; tag_name: string },
  { tag_id: number }
>('/api/v1/article/tag/edit', 'POST')
export const fetchArticleTagDelete = http.endpoint<{ tag_id: number }, EmptyReply>(
  '/api/v1/article/tag/delete',
  'POST',
)

export const fetchArticleShareToken = http.endpoint<
  ArticleIdRequest & { to_user_id: number },
  { share_token?: string }
>('/api/v1/article/share-token', 'POST')
export const fetchArticleShareDetail = http.endpoint<
  ArticleIdRequest & { share_token: string },
  ShareDetailReply
>('/api/v1/article/share-detail', 'POST')
export const fetchArticleCommentList = http.endpoint<CommentScope, Items<CommentRecord>>(
  '/api/v1/article/comment/list',
  'POST',
)
export const fetchArticleCommentCreate = http.endpoint<
  CommentScope & { parent_id: number; content: string },
  { id: number }
>('/api/v1/article/comment/create', 'POST')
export const fetchArticleCommentDelete = http.endpoint<
  { id: number; share_token?: string },
  EmptyReply
>('/api/v1/article/comment/delete', 'POST')
export const fetchArticleAnnexDelete = http.endpoint<AnnexIdRequest, EmptyReply>(
  '/api/v1/article-annex/delete',
  'POST',
)
export const fetchArticleAnnexForeverDelete = http.endpoint<AnnexIdRequest, EmptyReply>(
  '/api/v1/article-annex/forever-delete',
  'POST',
)
export const fetchArticleAnnexRecover = http.endpoint<AnnexIdRequest, EmptyReply>(
  '/api/v1/article-annex/recover',
  'POST',
)
export const fetchArticleAnnexRecoverList = http.endpoint<EmptyRequest, Items<RecycledAnnex>>(
  '/api/v1/article-annex/recover-list',
  'POST',
)
/** Pictures pasted into a note are stored like any other media; the reply names the address. */
export const fetchNoteImageUpload = http.endpoint<FormData, { src?: string }>(
  '/api/v1/upload/media-file',
)

export const ANNEX_UPLOAD_PATH = '/api/v1/article-annex/upload'
export type AnnexUploadReply = AnnexRecord

export function articleAnnexDownloadLink(annexId: number): string {
  return downloadLink('/api/v1/article-annex/download', { annex_id: annexId })
}
