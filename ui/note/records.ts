// The records of the notes library as the service sends them.

/** The filter, search and sort of the note list; sent whole as the list request. */
export interface ListQuery {
  keyword: string
  /** 1 recent edits (all), 2 starred, 3 one category, 4 one tag */
  find_type: number
  classify_id: number
  tag_id: number
  /** 1 newest change first, 2 oldest first, 3 title A→Z, 4 title Z→A */
  sort_type: number
}

export const DEFAULT_QUERY: Readonly<ListQuery> = Object.freeze({
  keyword: '',
  find_type: 1,
  classify_id: 0,
  tag_id: 0,
  sort_type: 1,
})

export const SORT_TYPES = [
  { key: 1, label: '更新时间 · 新 → 旧' },
  { key: 2, label: '更新时间 · 旧 → 新' },
  { key: 3, label: '标题 · A → Z' },
  { key: 4, label: '标题 · Z → A' },
] as const

export interface NoteSummary {
  article_id: number
  title: string
  updated_at: string
  classify_id: number
  class_name: string
  /** tag ids as "3,7" */
  tags_id: string
  /** 1 starred; anything else not */
  is_asterisk: number
  abstract: string
  image: string
}

export interface CategoryRecord {
  id: number
  class_name: string
  count: number
  /** 1 the user's default category, 2 the others */
  is_default: number
}

export interface TagRecord {
  id: number
  tag_name: string
  count: number
}

export interface AnnexRecord {
  annex_id: number
  annex_name: string
  annex_size: number
  created_at: string
}

export interface NoteDetail {
  article_id: number
  classify_id: number
  class_name: string
  title: string
  md_content: string
  is_asterisk: number
  status: number
  created_at: string
  updated_at: string
  tag_ids: { id: number }[]
  annex_list: AnnexRecord[]
}

export interface RecycledNote {
  article_id: number
  title: string
  day: number
  created_at: string
  classify_name: string
  abstract: string
  image: string
}

export interface RecycledAnnex {
  annex_id: number
  annex_name: string
  day: number
  article_title: string
}

export interface CommentRecord {
  id: number
  parent_id: number
  user_id: number
  nickname: string
  avatar: string
  created_at: string
  parent_user_nickname: string
  content: string
}

export interface ShareDetailReply {
  article_id: number
  user_id: number
  owner_nickname?: string
  owner_avatar?: string
  title: string
  md_content: string
  updated_at: string
}

export function blankDetail(): NoteDetail {
  return {
    article_id: 0,
    classify_id: 0,
    class_name: '',
    title: '',
    md_content: '',
    is_asterisk: 0,
    status: 1,
    created_at: '',
    updated_at: '',
    tag_ids: [],
    annex_list: [],
  }
}
