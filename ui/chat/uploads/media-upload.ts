// Small media go up in one request and come back as the stored file's address.
import { callApi } from '@/core/api-call'
import { toastError } from '@/core/global-services'
import { fetchUploadMediaFile, type MediaUploadReply } from '../api'
import { fileAddress } from '../model/stored-file'

export const NO_ADDRESS_TEXT = '上传失败，请稍后再试'

/** The stored file's address as the reply gives it, directly or nested under `data`. */
export function mediaAddress(reply: MediaUploadReply | null | undefined): string {
  const src = reply?.src ?? reply?.data?.src
  return typeof src === 'string' ? fileAddress(src) : ''
}

export interface MediaUploadOptions {
  /** extra form fields, for example the picture's natural width and height */
  fields?: Record<string, string | number>
  /** false keeps failures silent (a video send simply does not happen) */
  error?: boolean
}

/** Uploads one file; answers its absolute address, or '' when the upload failed. */
export async function uploadMedia(file: Blob, options: MediaUploadOptions = {}): Promise<string> {
  const form = new FormData()
  form.append('file', file)
  for (const [name, value] of Object.entries(options.fields ?? {})) form.append(name, String(value))
  const [err, reply] = await callApi(fetchUploadMediaFile, form, { error: options.error })
  if (err) return ''
  const address = mediaAddress(reply)
  if (!address && options.error !== false) toastError(NO_ADDRESS_TEXT)
  return address
}
