// The notes page's state: the list with its filter, categories, tags and the open note with its
// working (unsaved) title and text. Edits are never dropped: opening another note or leaving saves
// first, a failed save keeps the text, and a copy stays on this machine until the service has it.
import { defineStore } from 'pinia'
import { callApi } from '@/core/api-call'
import { toastError, toastSuccess, toastWarning } from '@/core/global-services'
import { useUserStore } from '@/core/user-store'
import {
  fetchArticleAsterisk,
  fetchArticleClassifyDelete,
  fetchArticleClassifyEdit,
  fetchArticleClassifyList,
  fetchArticleClassifySort,
  fetchArticleDelete,
  fetchArticleDetail,
  fetchArticleEditor,
  fetchArticleList,
  fetchArticleMove,
  fetchArticleShareDetail,
  fetchArticleTagList,
} from './api'
import { dropDraft, readDraft, writeDraft } from './note-draft'
import {
  DEFAULT_QUERY,
  blankDetail,
  type CategoryRecord,
  type ListQuery,
  type NoteDetail,
  type NoteSummary,
  type TagRecord,
} from './records'

export const LoadStatus = { Loading: 0, Loaded: 1, Failed: 2 } as const
/** `view.loadId` of a new note that has not been saved yet. */
export const NEW_NOTE_ID = 1
export const SHARE_FAILED_TEXT = '笔记不存在、分享令牌无效或已过期'
export const DEFAULT_CATEGORY_NAME = '默认分类'

export type EditorMode = 'preview' | 'edit'

/**
 * An image's alt text and its address split over two lines do not render as an image; join them
 * so the bracket and the parenthesis touch.
 */
export function joinSplitImages(markdown: string): string {
  return markdown.replace(/(!\[[^\]\n]*\])[ \t]*\r?\n[ \t]*(\()/g, '$1$2')
}

function categoryName(categories: CategoryRecord[], id: number): string | undefined {
  const found = categories.find((item) => item.id === id)
  return found ? found.class_name || DEFAULT_CATEGORY_NAME : undefined
}

export const useNoteStore = defineStore('note', {
  state: () => ({
    articleOwnerId: 0,
    class: [] as CategoryRecord[],
    tagCatalog: [] as TagRecord[],
    notes: {
      loadStatus: LoadStatus.Loading as number,
      params: { ...DEFAULT_QUERY } as ListQuery,
      items: [] as NoteSummary[],
    },
    view: {
      editorMode: 'preview' as EditorMode,
      loadId: 0,
      loadStatus: LoadStatus.Loading as number,
      shareReadonly: false,
      shareOwnerNickname: '',
      shareOwnerAvatar: '',
      shareToken: '',
    },
    detail: blankDetail() as NoteDetail,
    /** The title and text in the editor; `detail` holds what the service has. */
    working: { title: '', md: '' },
    saving: false,
  }),
  getters: {
    /** The open note has edits the service does not have yet. */
    dirty(state): boolean {
      if (state.view.shareReadonly || state.view.loadId === 0) return false
      if (state.view.loadStatus !== LoadStatus.Loaded) return false
      return (
        state.working.title !== state.detail.title || state.working.md !== state.detail.md_content
      )
    },
    isNewNote: (state) => state.view.loadId !== 0 && state.detail.article_id === 0,
    uid: () => useUserStore().uid,
  },
  actions: {
    async loadNoteList(overrides: Partial<ListQuery> = {}, reset = true): Promise<void> {
      this.notes.params = reset
        ? { ...DEFAULT_QUERY, ...overrides }
        : { ...this.notes.params, ...overrides }
      this.notes.loadStatus = LoadStatus.Loading
      this.notes.items = []
      const sent = { ...this.notes.params }
      const [err, reply] = await callApi(fetchArticleList, sent)
      // A later filter's reply owns the list; this one is out of date.
      if (err || JSON.stringify(sent) !== JSON.stringify(this.notes.params)) return
      this.notes.items = reply.items ?? []
      this.notes.loadStatus = LoadStatus.Loaded
    },

    setParams(partial: Partial<ListQuery>): Promise<void> {
      this.notes.params = { ...DEFAULT_QUERY, ...this.notes.params, ...partial }
      return this.loadNoteList({}, false)
    },

    setSortType(sortType: number): Promise<void> {
      return this.loadNoteList({ sort_type: sortType }, false)
    },

    updateNoteItem(articleId: number, patch: Partial<NoteSummary>): void {
      // Loose comparison on purpose: ids arrive as numbers or as numeric text.
      const item = this.notes.items.find((note) => Number(note.article_id) === Number(articleId))
      if (item) Object.assign(item, patch)
    },

    async loadClass(): Promise<void> {
      const [err, reply] = await callApi(fetchArticleClassifyList, {})
      if (!err) this.class = reply.items ?? []
    },

    async loadArticleTags(): Promise<void> {
      const [err, reply] = await callApi(fetchArticleTagList, {})
      if (!err) {
        this.tagCatalog = (reply.tags ?? []).map(({ id, tag_name, count }) => ({
          id,
          tag_name,
          count,
        }))
      }
    },

    async editClass(id: number, name: string): Promise<boolean> {
      const body = id === 0 ? { name } : { classify_id: id, name }
      const [err, reply] = await callApi(fetchArticleClassifyEdit, body)
      if (err) return false
      if (id === 0) {
        this.class.unshift({ id: reply.classify_id, class_name: name, count: 0, is_default: 2 })
      } else {
        const found = this.class.find((item) => item.id === id)
        if (found) found.class_name = name
      }
      return true
    },

    async deleteClass(id: number): Promise<void> {
      const [err] = await callApi(fetchArticleClassifyDelete, { classify_id: id })
      if (!err) this.class = this.class.filter((item) => item.id !== id)
    },

    /** Reorders locally at once; a refused order is undone by reloading what the service has. */
    async sort(ids: number[]): Promise<void> {
      const byId = new Map(this.class.map((item) => [item.id, item]))
      this.class = ids.map((id) => byId.get(id)).filter((item) => item !== undefined)
      const [err] = await callApi(fetchArticleClassifySort, { classify_ids: ids })
      if (err) await this.loadClass()
    },

    /** Reloads the list (keeping the filter) and the categories after a note changed place. */
    refreshAfterChange(): Promise<unknown> {
      return Promise.all([this.loadNoteList({}, false), this.loadClass()])
    },

    async moveNote(articleId: number, classifyId: number): Promise<boolean> {
      const [err] = await callApi(fetchArticleMove, {
        article_id: articleId,
        classify_id: classifyId,
      })
      if (err) return false
      if (this.detail.article_id === articleId && articleId !== 0) {
        this.detail.classify_id = classifyId
        this.detail.class_name = categoryName(this.class, classifyId) ?? ''
      }
      await this.refreshAfterChange()
      return true
    },

    async deleteNote(articleId: number): Promise<boolean> {
      const [err] = await callApi(fetchArticleDelete, { article_id: articleId })
      if (err) return false
      if (this.detail.article_id === articleId) {
        dropDraft(this.uid, articleId)
        this.close()
      }
      await this.refreshAfterChange()
      return true
    },

    async toggleStar(): Promise<void> {
      if (this.view.shareReadonly || this.detail.article_id === 0) return
      const action = this.detail.is_asterisk === 1 ? 2 : 1
      const articleId = this.detail.article_id
      const [err] = await callApi(fetchArticleAsterisk, { article_id: articleId, action })
      if (err) return
      toastSuccess(action === 1 ? '已收藏' : '已取消收藏')
      if (this.detail.article_id === articleId) this.setCollectionStatus(action === 1)
      this.updateNoteItem(articleId, { is_asterisk: action })
    },

    /**
     * Makes sure the open note's edits reach the service before something replaces it. Answers
     * false when they could not be saved: the caller then keeps the note open.
     */
    async settle(): Promise<boolean> {
      if (!this.dirty) return true
      return this.save(false)
    },

    /** Opens an own note; answers false when the open note's edits kept it from closing. */
    async loadDetail(articleId: number): Promise<boolean> {
      if (!(await this.settle())) return false
      this.clearShare()
      this.view.loadId = articleId
      this.view.loadStatus = LoadStatus.Loading
      this.view.editorMode = 'preview'
      const [err, reply] = await callApi(fetchArticleDetail, { article_id: articleId })
      if (err || this.view.loadId !== articleId || reply.article_id !== articleId) return true
      this.showOwn(reply)
      return true
    },

    showOwn(reply: NoteDetail): void {
      this.detail = {
        ...blankDetail(),
        ...reply,
        status: 1,
        class_name: categoryName(this.class, reply.classify_id) ?? '',
      }
      this.articleOwnerId = this.uid
      this.view.loadStatus = LoadStatus.Loaded
      this.working = { title: this.detail.title, md: this.detail.md_content }
      this.restoreDraft()
    },

    /** Puts a copy left from an earlier unsaved edit back into the editor. */
    restoreDraft(): void {
      const draft = readDraft(this.uid, this.detail.article_id)
      if (!draft) return
      if (draft.title === this.detail.title && draft.md === this.detail.md_content) {
        dropDraft(this.uid, this.detail.article_id)
        return
      }
      this.working = { ...draft }
      this.view.editorMode = 'edit'
      toastWarning('已恢复上次未保存的编辑内容，保存后生效')
    },

    /** The editor reports every change here; a copy is kept locally until it is saved. */
    edit(patch: Partial<{ title: string; md: string }>): void {
      if (this.view.shareReadonly) return
      Object.assign(this.working, patch)
      if (this.dirty) writeDraft(this.uid, this.detail.article_id, { ...this.working })
      else dropDraft(this.uid, this.detail.article_id)
    },

    async addNewNote(classifyId = 0): Promise<boolean> {
      if (!(await this.settle())) return false
      this.clearShare()
      this.articleOwnerId = 0
      this.detail = { ...blankDetail(), classify_id: classifyId, is_asterisk: 2 }
      this.view.loadId = NEW_NOTE_ID
      this.view.loadStatus = LoadStatus.Loaded
      this.view.editorMode = 'edit'
      this.working = { title: '', md: '' }
      this.restoreDraft()
      void this.loadClass()
      return true
    },

    clearShare(): void {
      this.view.shareReadonly = false
      this.view.shareOwnerNickname = ''
      this.view.shareOwnerAvatar = ''
      this.view.shareToken = ''
    },

    close(): void {
      this.view.loadId = 0
      this.clearShare()
      this.articleOwnerId = 0
    },

    setEditorMode(mode: EditorMode): void {
      this.view.editorMode = mode
    },

    setCollectionStatus(starred: boolean): void {
      this.detail.is_asterisk = starred ? 1 : 0
    },

    setDetailTags(tags: { id: number }[]): void {
      this.detail.tag_ids = tags.map(({ id }) => ({ id }))
    },

    /** Saves the working title and text; answers whether the service has them now. */
    async save(returnToPreview: boolean): Promise<boolean> {
      if (this.view.shareReadonly || this.view.loadId === 0) return true
      if (this.saving) return false
      if (this.working.md === '' && this.detail.article_id === 0) {
        dropDraft(this.uid, 0)
        this.close()
        return true
      }
      const title = this.working.title.trim()
      if (title === '') {
        toastWarning('请输入笔记标题')
        return false
      }
      const classifyId =
        this.detail.classify_id || this.class.find((item) => item.is_default === 1)?.id || 0
      const md = joinSplitImages(this.working.md)
      this.working.md = md
      const wasNew = this.detail.article_id === 0
      const body = {
        article_id: this.detail.article_id,
        classify_id: classifyId,
        title,
        md_content: md,
      }
      this.saving = true
      const [err, reply] = await callApi(fetchArticleEditor, body).finally(() => {
        this.saving = false
      })
      // The text stays in the editor (and in the local copy) for another try.
      if (err) return false
      dropDraft(this.uid, body.article_id)
      if (wasNew) {
        await Promise.all([this.loadClass(), this.loadNoteList({}, false)])
        if (classifyId !== 0) {
          this.detail.classify_id = classifyId
          this.detail.class_name = categoryName(this.class, classifyId) ?? ''
        }
        this.articleOwnerId = this.uid
      } else {
        const { article_id, abstract, image } = reply
        this.updateNoteItem(article_id, { article_id, abstract, image, title: reply.title })
      }
      this.detail.md_content = md
      this.detail.title = title
      this.detail.article_id = reply.article_id
      if (this.working.title.trim() === title) this.working.title = title
      if (this.view.loadId === NEW_NOTE_ID && wasNew) this.view.loadId = reply.article_id
      if (returnToPreview) this.view.editorMode = 'preview'
      toastSuccess('已保存')
      return true
    },

    /** Opens a note from a link: an own note when it is the user's, else through the share token. */
    async loadArticleForView(articleId: number, token: string): Promise<void> {
      if (!(await this.settle())) return
      this.view.loadId = articleId
      this.view.loadStatus = LoadStatus.Loading
      this.view.editorMode = 'preview'
      this.clearShare()
      const [ownErr, own] = await callApi(
        fetchArticleDetail,
        { article_id: articleId },
        { error: false },
      )
      if (this.view.loadId !== articleId) return
      if (!ownErr && own.article_id === articleId) {
        this.showOwn(own)
        return
      }
      const shareToken = token.trim()
      const [err, shared] = await callApi(
        fetchArticleShareDetail,
        { article_id: articleId, share_token: shareToken },
        { error: false },
      )
      if (this.view.loadId !== articleId) return
      if (err || !shared || Number(shared.article_id) !== articleId) {
        this.view.loadId = 0
        this.view.loadStatus = LoadStatus.Failed
        toastError(SHARE_FAILED_TEXT)
        return
      }
      this.view.shareToken = shareToken
      this.view.shareReadonly = true
      this.view.shareOwnerNickname = shared.owner_nickname ?? ''
      this.view.shareOwnerAvatar = shared.owner_avatar ?? ''
      this.articleOwnerId = shared.user_id
      this.view.loadStatus = LoadStatus.Loaded
      this.detail = {
        ...blankDetail(),
        article_id: shared.article_id,
        class_name: '好友分享',
        title: shared.title,
        md_content: shared.md_content,
        created_at: shared.updated_at,
        updated_at: shared.updated_at,
      }
      this.working = { title: shared.title, md: shared.md_content }
    },
  },
})
