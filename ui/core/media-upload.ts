// Small media go up in one request and come back as the stored file's path. Every feature that
// stores a picture uses this one upload: messages, avatars, wallpapers, group notices.
import { fetchUploadMediaFile, type MediaUploadReply } from './api'
import { callApi } from './api-call'
import { toastError } from './global-services'
import { fileAddress } from './stored-file'

const NO_ADDRESS_TEXT = '上传失败，请稍后再试'

/** The stored file's path as the reply gives it, directly or nested under `data`; else ''. */
function storedMediaPath(reply: MediaUploadReply | null | undefined): string {
  const src = reply?.src ?? reply?.data?.src
  return typeof src === 'string' ? src.trim() : ''
}

export interface MediaUploadOptions {
  /** extra form fields, for example the picture's natural width and height */
  fields?: Record<string, string | number>
  /** false keeps failures silent (a video send simply does not happen) */
  error?: boolean
  /**
   * true answers the stored file's absolute address instead of its path: messages, group
   * avatars and notices carry the address as it is, while the account keeps paths.
   */
  absolute?: boolean
}

/**
 * Uploads one file; answers the stored file's path (/files/media/...), or its absolute address
 * with `absolute`, or '' when the upload failed (already told unless `error` is false).
 */
export async function uploadMedia(file: Blob, options: MediaUploadOptions = {}): Promise<string> {
  const form = new FormData()
  form.append('file', file)
  for (const [name, value] of Object.entries(options.fields ?? {})) form.append(name, String(value))
  const [err, reply] = await callApi(fetchUploadMediaFile, form, { error: options.error })
  if (err) return ''
  const path = storedMediaPath(reply)
  if (!path && options.error !== false) toastError(NO_ADDRESS_TEXT)
  return options.absolute ? fileAddress(path) : path
}
