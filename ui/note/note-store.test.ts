import { createPinia, setActivePinia } from 'pinia'
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { ApiError } from '@/core/api-error'
import { useUserStore } from '@/core/user-store'
import * as api from './api'
import { readDraft } from './note-draft'
import { joinSplitImages, LoadStatus, SHARE_FAILED_TEXT, useNoteStore } from './note-store'
import { DEFAULT_QUERY, type NoteDetail } from './records'

vi.mock('./api', () => ({
  fetchArticleAsterisk: vi.fn(),
  fetchArticleClassifyDelete: vi.fn(),
  fetchArticleClassifyEdit: vi.fn(),
  fetchArticleClassifyList: vi.fn(),
  fetchArticleClassifySort: vi.fn(),
  fetchArticleDelete: vi.fn(),
  fetchArticleDetail: vi.fn(),
  fetchArticleEditor: vi.fn(),
  fetchArticleList: vi.fn(),
  fetchArticleMove: vi.fn(),
  fetchArticleShareDetail: vi.fn(),
  fetchArticleTagList: vi.fn(),
}))

const m = <T extends (...args: never[]) => unknown>(fn: T) => vi.mocked(fn)
const refused = () => Promise.reject(new ApiError(400, 'refused'))
/** The body of the endpoint's last call. */
const sent = (fn: (...args: never[]) => unknown) => vi.mocked(fn).mock.lastCall?.[0]
const toast = { error: vi.fn(), warning: vi.fn(), success: vi.fn() }

const CATEGORIES = [
  { id: 5, class_name: '', count: 1, is_default: 1 },
  { id: 6, class_name: 'Work', count: 2, is_default: 2 },
]

function detail(fields: Partial<NoteDetail>): NoteDetail {
  return {
    article_id: 0,
    classify_id: 6,
    class_name: '',
    title: 't',
    md_content: 'text',
    is_asterisk: 2,
    status: 1,
    created_at: '',
    updated_at: '2026-01-02 03:04:05',
    tag_ids: [],
    annex_list: [],
    ...fields,
  }
}

beforeEach(() => {
  localStorage.clear()
  setActivePinia(createPinia())
  vi.clearAllMocks()
  window.$message = toast as never
  useUserStore().uid = 42
  m(api.fetchArticleList).mockResolvedValue({ items: [] })
  m(api.fetchArticleClassifyList).mockImplementation(async () => ({
    items: structuredClone(CATEGORIES),
  }))
  m(api.fetchArticleDetail).mockImplementation(async (body) => {
    const id = body?.article_id ?? 0
    return detail({ article_id: id, title: `note ${id}` })
  })
})

async function openNote(id: number) {
  const store = useNoteStore()
  await store.loadClass()
  await store.loadDetail(id)
  return store
}

describe('the list query', () => {
  it('resets to the default on entry, and keeps search and sort across filter changes', async () => {
    const store = useNoteStore()
    await store.loadNoteList({ keyword: 'x', sort_type: 3 }, true)
    await store.setParams({ find_type: 3, classify_id: 6, tag_id: 0 })
    expect(m(api.fetchArticleList).mock.lastCall?.[0]).toEqual({
      ...DEFAULT_QUERY,
      keyword: 'x',
      sort_type: 3,
      find_type: 3,
      classify_id: 6,
    })
    await store.setSortType(2)
    expect(store.notes.params).toMatchObject({ keyword: 'x', sort_type: 2, classify_id: 6 })
    await store.loadNoteList()
    expect(store.notes.params).toEqual(DEFAULT_QUERY)
  })

  it('keeps only the reply of the latest query', async () => {
    const store = useNoteStore()
    let answerFirst: (value: { items: never[] }) => void = () => {}
    m(api.fetchArticleList)
      .mockReturnValueOnce(new Promise((resolve) => (answerFirst = resolve)))
      .mockResolvedValueOnce({ items: [{ article_id: 2 }] as never })
    const first = store.loadNoteList({ find_type: 2 })
    await store.loadNoteList({ find_type: 1 })
    answerFirst({ items: [{ article_id: 1 }] as never })
    await first
    expect(store.notes.items.map((item) => item.article_id)).toEqual([2])
    expect(store.notes.loadStatus).toBe(LoadStatus.Loaded)
  })
})

describe('moving, starring and deleting', () => {
  it('moves the open note, names its category and reloads list and categories', async () => {
    const store = await openNote(3)
    await store.setParams({ keyword: 'k' })
    m(api.fetchArticleMove).mockResolvedValue({})
    vi.clearAllMocks()
    m(api.fetchArticleList).mockResolvedValue({ items: [] })
    m(api.fetchArticleClassifyList).mockImplementation(async () => ({
      items: structuredClone(CATEGORIES),
    }))
    expect(await store.moveNote(3, 5)).toBe(true)
    expect(sent(api.fetchArticleMove)).toEqual({ article_id: 3, classify_id: 5 })
    expect(store.detail).toMatchObject({ classify_id: 5, class_name: '默认分类' })
    expect(m(api.fetchArticleList).mock.lastCall?.[0]).toMatchObject({ keyword: 'k' })
    expect(api.fetchArticleClassifyList).toHaveBeenCalled()
  })

  it('changes nothing when the move is refused', async () => {
    const store = await openNote(3)
    m(api.fetchArticleMove).mockImplementation(refused)
    vi.mocked(api.fetchArticleList).mockClear()
    expect(await store.moveNote(3, 5)).toBe(false)
    expect(store.detail.classify_id).toBe(6)
    expect(api.fetchArticleList).not.toHaveBeenCalled()
    expect(toast.error).toHaveBeenCalledWith('refused')
  })

  it('stars and unstars: the detail holds 1/0, the list item the action sent', async () => {
    const store = await openNote(3)
    store.notes.items = [{ article_id: 3, is_asterisk: 2 } as never]
    m(api.fetchArticleAsterisk).mockResolvedValue({})
    await store.toggleStar()
    expect(sent(api.fetchArticleAsterisk)).toEqual({ article_id: 3, action: 1 })
    expect([store.detail.is_asterisk, store.notes.items[0].is_asterisk]).toEqual([1, 1])
    expect(toast.success).toHaveBeenLastCalledWith('已收藏')
    await store.toggleStar()
    expect(sent(api.fetchArticleAsterisk)).toEqual({ article_id: 3, action: 2 })
    expect([store.detail.is_asterisk, store.notes.items[0].is_asterisk]).toEqual([0, 2])
    expect(toast.success).toHaveBeenLastCalledWith('已取消收藏')
  })

  it('deleting the open note closes it; deleting another leaves it open', async () => {
    const store = await openNote(3)
    m(api.fetchArticleDelete).mockResolvedValue({})
    await store.deleteNote(8)
    expect(store.view.loadId).toBe(3)
    await store.deleteNote(3)
    expect(store.view.loadId).toBe(0)
    expect(api.fetchArticleList).toHaveBeenCalled()
  })
})

describe('categories', () => {
  it('puts a new category first and renames in place', async () => {
    const store = useNoteStore()
    await store.loadClass()
    m(api.fetchArticleClassifyEdit).mockResolvedValue({ classify_id: 9 })
    await store.editClass(0, 'New')
    expect(sent(api.fetchArticleClassifyEdit)).toEqual({ name: 'New' })
    await store.editClass(6, 'Play')
    expect(sent(api.fetchArticleClassifyEdit)).toEqual({ classify_id: 6, name: 'Play' })
    expect(store.class.map((item) => [item.id, item.class_name])).toEqual([
      [9, 'New'],
      [5, ''],
      [6, 'Play'],
    ])
  })

  it('reorders at once and takes the service order back when the order is refused', async () => {
    const store = useNoteStore()
    await store.loadClass()
    m(api.fetchArticleClassifySort).mockImplementation(refused)
    const done = store.sort([6, 5])
    expect(store.class.map((item) => item.id)).toEqual([6, 5])
    await done
    expect(store.class.map((item) => item.id)).toEqual([5, 6])
  })
})

describe('opening notes', () => {
  it('drops the reply of a note the user has left meanwhile', async () => {
    const store = useNoteStore()
    let answerFirst: (value: NoteDetail) => void = () => {}
    m(api.fetchArticleDetail).mockReturnValueOnce(new Promise((resolve) => (answerFirst = resolve)))
    const first = store.loadDetail(3)
    await store.loadDetail(4)
    answerFirst(detail({ article_id: 3 }))
    await first
    expect(store.detail.article_id).toBe(4)
    expect(store.articleOwnerId).toBe(42)
  })

  it('opens a linked own note as own even with a token, and a bad token as a failure', async () => {
    const store = useNoteStore()
    await store.loadArticleForView(3, 'tok')
    expect(store.view.shareReadonly).toBe(false)
    expect(api.fetchArticleShareDetail).not.toHaveBeenCalled()

    m(api.fetchArticleDetail).mockImplementation(refused)
    m(api.fetchArticleShareDetail).mockImplementation(refused)
    await store.loadArticleForView(8, ' bad ')
    expect(sent(api.fetchArticleShareDetail)).toEqual({ article_id: 8, share_token: 'bad' })
    expect(store.view).toMatchObject({ loadId: 0, loadStatus: LoadStatus.Failed })
    expect(toast.error.mock.calls).toEqual([[SHARE_FAILED_TEXT]])
  })

  it("opens a friend's shared note read-only and refuses to save it", async () => {
    const store = useNoteStore()
    m(api.fetchArticleDetail).mockImplementation(refused)
    m(api.fetchArticleShareDetail).mockResolvedValue({
      article_id: 8,
      user_id: 7,
      owner_nickname: 'Ann',
      title: 'Shared',
      md_content: '# hi',
      updated_at: '2026-01-01 00:00:00',
    })
    await store.loadArticleForView(8, 'tok')
    expect(store.view).toMatchObject({
      shareReadonly: true,
      shareToken: 'tok',
      shareOwnerNickname: 'Ann',
    })
    expect(store.detail).toMatchObject({
      article_id: 8,
      class_name: '好友分享',
      md_content: '# hi',
    })
    expect(store.articleOwnerId).toBe(7)
    store.edit({ md: 'changed' })
    await store.save(true)
    expect(api.fetchArticleEditor).not.toHaveBeenCalled()
    expect(store.working.md).toBe('# hi')
  })
})

describe('saving', () => {
  it('warns on an empty title and closes an empty new note, both without a request', async () => {
    const store = useNoteStore()
    await store.addNewNote()
    store.edit({ md: 'body' })
    expect(await store.save(true)).toBe(false)
    expect(toast.warning).toHaveBeenCalledWith('请输入笔记标题')
    store.edit({ md: '' })
    await store.save(true)
    expect(store.view.loadId).toBe(0)
    expect(api.fetchArticleEditor).not.toHaveBeenCalled()
  })

  it('files a new note under the default category and joins split image syntax', async () => {
    const store = useNoteStore()
    await store.addNewNote(0)
    await store.loadClass()
    store.edit({ title: ' Plan ', md: '![a]\n  (/p.png)' })
    m(api.fetchArticleEditor).mockResolvedValue({
      article_id: 11,
      title: 'Plan',
      abstract: '',
      image: '',
    })
    expect(await store.save(true)).toBe(true)
    expect(sent(api.fetchArticleEditor)).toEqual({
      article_id: 0,
      classify_id: 5,
      title: 'Plan',
      md_content: '![a](/p.png)',
    })
    expect(store.working).toEqual({ title: 'Plan', md: '![a](/p.png)' })
    expect(store.detail).toMatchObject({ article_id: 11, classify_id: 5, class_name: '默认分类' })
    expect(store.view).toMatchObject({ editorMode: 'preview', loadId: 11 })
    expect(store.dirty).toBe(false)
  })

  it('keeps the text, the edit mode and a local copy when the save fails', async () => {
    const store = await openNote(3)
    store.setEditorMode('edit')
    store.edit({ md: 'new words' })
    m(api.fetchArticleEditor).mockImplementation(refused)
    expect(await store.save(true)).toBe(false)
    expect(store.working.md).toBe('new words')
    expect(store.view.editorMode).toBe('edit')
    expect(readDraft(42, 3)).toEqual({ title: 'note 3', md: 'new words' })
  })

  it('saves edits before opening another note, and stays when that save fails', async () => {
    const store = await openNote(3)
    store.edit({ md: 'edited' })
    m(api.fetchArticleEditor).mockImplementationOnce(refused)
    expect(await store.loadDetail(4)).toBe(false)
    expect(store.detail.article_id).toBe(3)
    m(api.fetchArticleEditor).mockResolvedValue({
      article_id: 3,
      title: 'note 3',
      abstract: '',
      image: '',
    })
    expect(await store.loadDetail(4)).toBe(true)
    expect(m(api.fetchArticleEditor).mock.lastCall?.[0]).toMatchObject({
      article_id: 3,
      md_content: 'edited',
    })
    expect(store.detail.article_id).toBe(4)
  })

  it('offers an unsaved local copy again when the note is next opened', async () => {
    const store = await openNote(3)
    store.edit({ md: 'typed before the window closed' })
    setActivePinia(createPinia())
    useUserStore().uid = 42
    const reopened = await openNote(3)
    expect(reopened.working.md).toBe('typed before the window closed')
    expect(reopened.view.editorMode).toBe('edit')
    expect(reopened.dirty).toBe(true)
  })
})

describe('joinSplitImages', () => {
  it.each([
    ['![a]\n(x.png)', '![a](x.png)'],
    ['![a]  \r\n  (x.png)', '![a](x.png)'],
    ['![a](x.png)', '![a](x.png)'],
    ['![a]\n\n(x.png)', '![a]\n\n(x.png)'],
    ['[link]\n(x)', '[link]\n(x)'],
  ])('%j → %j', (input, output) => {
    expect(joinSplitImages(input)).toBe(output)
  })
})
