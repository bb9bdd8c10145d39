import { createPinia, setActivePinia } from 'pinia'
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { ApiError } from '@/core/api-error'
import * as api from '../api'
import { cutChunks } from './chunks'
import { UploadStatus, useUploadsStore } from './uploads-store'

vi.mock('../api', () => ({
  fetchMessageSend: vi.fn(),
  fetchUploadInitMultipart: vi.fn(),
  fetchUploadMultipart: vi.fn(),
}))
const init = vi.mocked(api.fetchUploadInitMultipart)
const chunk = vi.mocked(api.fetchUploadMultipart)
const send = vi.mocked(api.fetchMessageSend)

const file = (size: number, type = 'application/pdf') =>
  new File([new Uint8Array(size).fill(7)], 'report.pdf', { type })

async function chunkFields(form: FormData) {
  const part = form.get('file') as Blob
  return {
    bytes: part.size,
    upload_id: form.get('upload_id'),
    split_index: form.get('split_index'),
    split_num: form.get('split_num'),
  }
}

beforeEach(() => {
  setActivePinia(createPinia())
  vi.resetAllMocks()
  window.$message = { error: vi.fn(), success: vi.fn(), warning: vi.fn() } as never
})

describe('cutting a file into chunks', () => {
  it.each([
    [10, [10]],
    [11, [10, 1]],
    [25, [10, 10, 5]],
  ])('%i bytes in chunks of 10 give %j', async (size, sizes) => {
    const forms = cutChunks(file(size), 'u1', 10)
    const fields = await Promise.all(forms.map(chunkFields))
    expect(fields).toEqual(
      sizes.map((bytes, i) => ({
        bytes,
        upload_id: 'u1',
        split_index: String(i + 1),
        split_num: String(sizes.length),
      })),
    )
  })

  it('gives no chunk for an empty file', () => {
    expect(cutChunks(file(0), 'u1', 10)).toEqual([])
  })
})

describe('a chunked upload', () => {
  it('sends the chunks one after the other, then the file message, and opens the drawer', async () => {
    init.mockResolvedValue({ upload_id: 'u1', shard_size: 4 })
    const order: string[] = []
    let inFlight = 0
    chunk.mockImplementation(async (form) => {
      inFlight += 1
      expect(inFlight).toBe(1)
      await Promise.resolve()
      order.push(String(form?.get('split_index')))
      inFlight -= 1
      return {}
    })
    send.mockResolvedValue({})
    const uploads = useUploadsStore()

    expect(await uploads.initUploadFile(file(10), 2, 9, '项目群')).toBe(true)
    expect(init).toHaveBeenCalledWith({ file_name: 'report.pdf', file_size: 10 }, undefined)
    expect(uploads.isShow).toBe(true)
    await vi.waitFor(() => expect(send).toHaveBeenCalled())
    expect(order).toEqual(['1', '2', '3'])
    expect(send).toHaveBeenCalledWith(
      { type: 'file', talk_mode: 2, to_from_id: 9, body: { upload_id: 'u1' } },
      undefined,
    )
    expect(uploads.findItem('u1')).toMatchObject({
      status: UploadStatus.Complete,
      percentage: 100,
      uploadIndex: 3,
      username: '项目群',
    })
  })

  it('stops at a failed chunk and sends no message', async () => {
    init.mockResolvedValue({ upload_id: 'u2', shard_size: 4 })
    chunk.mockResolvedValueOnce({}).mockRejectedValueOnce(new ApiError(-1, '网络连接失败，请重试'))
    const uploads = useUploadsStore()
    await uploads.initUploadFile(file(10), 1, 3, 'Ann')
    await vi.waitFor(() => expect(uploads.findItem('u2')?.status).toBe(UploadStatus.Failed))
    expect(chunk).toHaveBeenCalledTimes(2)
    expect(uploads.findItem('u2')?.uploadIndex).toBe(1)
    expect(send).not.toHaveBeenCalled()
    expect(window.$message?.error).not.toHaveBeenCalled()
  })

  it.each([
    ['the init request fails', () => init.mockRejectedValue(new ApiError(400, 'no'))],
    ['the reply has no chunk size', () => init.mockResolvedValue({ upload_id: 'u3' })],
  ])('adds nothing and shows nothing when %s', async (_, arrange) => {
    arrange()
    const uploads = useUploadsStore()
    expect(await uploads.initUploadFile(file(10), 1, 3, 'Ann')).toBe(false)
    expect(uploads.items).toEqual([])
    expect(uploads.isShow).toBe(false)
    expect(window.$message?.error).not.toHaveBeenCalled()
  })

  it('counts only complete uploads, newest first', async () => {
    init
      .mockResolvedValueOnce({ upload_id: 'a', shard_size: 100 })
      .mockResolvedValueOnce({ upload_id: 'b', shard_size: 100 })
      .mockResolvedValueOnce({ upload_id: 'c', shard_size: 100 })
    chunk
      .mockResolvedValueOnce({})
      .mockResolvedValueOnce({})
      .mockRejectedValueOnce(new ApiError(-2, '请求超时'))
    send.mockResolvedValue({})
    const uploads = useUploadsStore()
    for (let i = 0; i < 3; i++) await uploads.initUploadFile(file(10), 1, 3, 'Ann')
    await vi.waitFor(() => expect(uploads.items.every((item) => item.status >= 2)).toBe(true))
    expect(uploads.items.map((item) => item.upload_id)).toEqual(['c', 'b', 'a'])
    expect(uploads.successCount).toBe(2)
  })
})
