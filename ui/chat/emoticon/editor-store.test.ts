import { createPinia, setActivePinia } from 'pinia'
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { ApiError, ApiErrorCode } from '@/core/api-error'
import * as api from './api'
import { useEditorStore } from './editor-store'

vi.mock('./api', () => ({
  fetchEmoticonCustomizeList: vi.fn(),
  fetchEmoticonCustomizeUpload: vi.fn(),
  fetchEmoticonCustomizeDelete: vi.fn(),
  fetchEmoticonCustomizeCreate: vi.fn(),
}))
const list = vi.mocked(api.fetchEmoticonCustomizeList)
const upload = vi.mocked(api.fetchEmoticonCustomizeUpload)
const remove = vi.mocked(api.fetchEmoticonCustomizeDelete)
const create = vi.mocked(api.fetchEmoticonCustomizeCreate)

const saved = (...ids: number[]) => ids.map((id) => ({ emoticon_id: id, url: `/e/${id}.png` }))
const ids = () => useEditorStore().saved.map((item) => item.emoticon_id)
const refusal = new ApiError(ApiErrorCode.Unknown, '图片格式不支持')

beforeEach(() => {
  setActivePinia(createPinia())
  vi.resetAllMocks()
  window.$message = { error: vi.fn(), success: vi.fn() } as never
})

describe('saved emoticons', () => {
  it('removes exactly the chosen tile and puts an upload first', async () => {
    list.mockResolvedValue({ items: saved(1, 2, 3, 4) })
    const store = useEditorStore()
    await store.loadUserEmoticon()
    remove.mockResolvedValue({})
    expect(await store.removeUserEmoticon(2, 3)).toBe(true)
    expect(remove).toHaveBeenCalledWith({ emoticon_id: 3 }, undefined)
    expect(ids()).toEqual([1, 2, 4])
    upload.mockResolvedValue({ emoticon_id: 9, url: '/e/9.png' })
    await store.uploadUserEmoticon(new File(['x'], 'a.png', { type: 'image/png' }))
    expect((upload.mock.calls[0]![0] as FormData).get('file')).toBeInstanceOf(File)
    expect(ids()).toEqual([9, 1, 2, 4])
  })

  it('keeps the collection as it was when the service refuses', async () => {
    list.mockResolvedValue({ items: saved(1, 2) })
    const store = useEditorStore()
    await store.loadUserEmoticon()
    const alert = vi.fn()
    window.alert = alert
    upload.mockRejectedValue(refusal)
    remove.mockRejectedValue(refusal)
    expect(await store.uploadUserEmoticon(new File(['x'], 'a.png'))).toBe(false)
    expect(alert).toHaveBeenCalledWith('图片格式不支持')
    expect(await store.removeUserEmoticon(0, 1)).toBe(false)
    expect(window.$message?.error).toHaveBeenCalledWith('图片格式不支持')
    expect(ids()).toEqual([1, 2])
  })

  it('collects a picture and reloads the collection', async () => {
    create.mockResolvedValue({})
    list.mockResolvedValue({ items: saved(5) })
    expect(await useEditorStore().collectImage('/files/p.png')).toBe(true)
    expect(create).toHaveBeenCalledWith({ url: '/files/p.png' }, undefined)
    expect(window.$message?.success).toHaveBeenCalledWith('收藏成功')
    expect(ids()).toEqual([5])
  })
})
