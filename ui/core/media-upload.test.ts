import type { MessageApi } from 'naive-ui'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { fetchUploadMediaFile } from './api'
import { uploadMedia } from './media-upload'
import { settings } from './settings'

vi.mock('./api', () => ({ fetchUploadMediaFile: vi.fn() }))

const toasts: string[] = []
beforeEach(() => {
  toasts.length = 0
  window.$message = { error: (text: string) => toasts.push(text) } as unknown as MessageApi
})
afterEach(() => {
  delete window.$message
})

describe('the media upload', () => {
  const picture = new Blob(['x'], { type: 'image/png' })

  it.each([
    [{ src: ' /files/media/a.png ' }, {}, '/files/media/a.png'],
    [{ data: { src: '/files/media/a.png' } }, {}, '/files/media/a.png'],
    [{ src: '/files/media/a.png' }, { absolute: true }, `${settings.apiBaseUrl}/files/media/a.png`],
  ])('answers %j with %j as %j', async (reply, options, answer) => {
    vi.mocked(fetchUploadMediaFile).mockResolvedValueOnce(reply)
    expect(await uploadMedia(picture, { fields: { width: 3 }, ...options })).toBe(answer)
    const [form] = vi.mocked(fetchUploadMediaFile).mock.lastCall!
    expect(form?.get('width')).toBe('3')
    expect(toasts).toEqual([])
  })

  it('answers nothing for a reply without a path, and says so unless asked not to', async () => {
    vi.mocked(fetchUploadMediaFile).mockResolvedValue({})
    expect(await uploadMedia(picture, { absolute: true })).toBe('')
    expect(toasts).toEqual(['上传失败，请稍后再试'])
    expect(await uploadMedia(picture, { error: false })).toBe('')
    expect(toasts).toHaveLength(1)
  })
})
