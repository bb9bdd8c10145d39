import { beforeEach, expect, it, vi } from 'vitest'
import { ApiError } from '@/core/api-error'
import * as api from './api'
import { useRecycleBin } from './recycle-bin'

vi.mock('./api', () => ({
  fetchArticleAnnexForeverDelete: vi.fn(),
  fetchArticleAnnexRecover: vi.fn(),
  fetchArticleAnnexRecoverList: vi.fn(),
  fetchArticleForeverDelete: vi.fn(),
  fetchArticleRecover: vi.fn(),
  fetchArticleRecoverList: vi.fn(),
}))

const refused = () => Promise.reject(new ApiError(404, 'gone'))

beforeEach(() => {
  vi.clearAllMocks()
  window.$message = { error: vi.fn(), warning: vi.fn(), success: vi.fn() } as never
  vi.mocked(api.fetchArticleRecoverList).mockResolvedValue({
    items: [{ article_id: 1 }, { article_id: 2 }] as never,
  })
  vi.mocked(api.fetchArticleAnnexRecoverList).mockResolvedValue({
    items: [{ annex_id: 7 }] as never,
  })
})

it('restores and purges rows; a refused action keeps the row', async () => {
  const recovered = vi.fn()
  const { bin, load, recoverNote, purgeNote, recoverAnnex } = useRecycleBin(recovered)
  await load()
  vi.mocked(api.fetchArticleRecover).mockImplementationOnce(refused)
  await recoverNote(1)
  expect(bin.notes.map((note) => note.article_id)).toEqual([1, 2])
  expect(recovered).not.toHaveBeenCalled()

  vi.mocked(api.fetchArticleRecover).mockResolvedValue({})
  await recoverNote(1)
  expect(recovered).toHaveBeenCalledOnce()
  vi.mocked(api.fetchArticleForeverDelete).mockResolvedValue({})
  await purgeNote(2)
  expect(bin.notes).toEqual([])

  vi.mocked(api.fetchArticleAnnexRecover).mockResolvedValue({})
  await recoverAnnex(7)
  expect(bin.annexes).toEqual([])
})

it('keeps a list that failed to load and says why in the console', async () => {
  const log = vi.spyOn(console, 'error').mockImplementation(() => {})
  vi.mocked(api.fetchArticleAnnexRecoverList).mockImplementation(refused)
  const { bin, load } = useRecycleBin(() => {})
  await load()
  expect(bin.notes).toHaveLength(2)
  expect(bin.annexes).toEqual([])
  expect(log).toHaveBeenCalledWith('[sync] error:', expect.any(ApiError))
  log.mockRestore()
})

it('a list that cannot be read is a failure, not an empty bin, until a retry reads it', async () => {
  vi.spyOn(console, 'error').mockImplementationOnce(() => {})
  const { bin, load } = useRecycleBin(vi.fn())
  vi.mocked(api.fetchArticleRecoverList).mockImplementationOnce(refused)
  await load()
  expect(bin.failed).toEqual({ notes: true, annexes: false })
  expect(bin.annexes.map((annex) => annex.annex_id)).toEqual([7])

  await load()
  expect(bin.failed).toEqual({ notes: false, annexes: false })
  expect(bin.notes.map((note) => note.article_id)).toEqual([1, 2])
})
