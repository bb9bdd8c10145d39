// Attachments go up with XMLHttpRequest: fetch cannot report how much of a body has been sent,
// and a 5 MB file on a slow line needs a visible progress. The request still follows the API
// client's rules: its address and headers come from the client, and the reply goes back to it,
// so an expired sign-in asks to sign in again and a refreshed token is kept.
import { ApiError, ApiErrorCode } from '@/core/api-error'
import { http } from '@/core/http'
import { ANNEX_UPLOAD_PATH } from './api'
import type { AnnexRecord } from './records'

export const MAX_ANNEX_BYTES = 5 * 1024 * 1024
export const ANNEX_TOO_LARGE_TEXT = '笔记附件不能大于5M!'

function failure(xhr: XMLHttpRequest): ApiError {
  try {
    const body = JSON.parse(xhr.responseText) as { code?: number; message?: string }
    if (body.message) return new ApiError(body.code ?? xhr.status, body.message)
  } catch {
    // Not a reply of the service: say what the connection said.
  }
  return new ApiError(
    ApiErrorCode.Network,
    xhr.status ? `上传失败（${xhr.status}）` : '网络连接失败，请重试',
  )
}

/** The reply's status and headers as the API client reads them (it never reads the body). */
function asResponse(xhr: XMLHttpRequest): Response {
  const headers = new Headers()
  for (const line of xhr
    .getAllResponseHeaders()
    .trim()
    .split(/[\r\n]+/)) {
    const colon = line.indexOf(':')
    if (colon > 0) headers.append(line.slice(0, colon).trim(), line.slice(colon + 1).trim())
  }
  return new Response(null, { status: xhr.status, headers })
}

/** Sends one attachment of a note; `onProgress` receives 0..100. */
export function uploadAnnex(
  articleId: number,
  file: File,
  onProgress: (percent: number) => void,
  createRequest: () => XMLHttpRequest = () => new XMLHttpRequest(),
): Promise<AnnexRecord> {
  const form = new FormData()
  form.append('annex', file)
  form.append('article_id', String(articleId))
  return new Promise((resolve, reject) => {
    const xhr = createRequest()
    // No content type: the browser writes the multipart one with its boundary.
    const request = http.outgoing(ANNEX_UPLOAD_PATH, {})
    xhr.open('POST', request.url)
    for (const [name, value] of Object.entries(request.headers)) xhr.setRequestHeader(name, value)
    xhr.upload.onprogress = (event) => {
      if (event.lengthComputable) onProgress(Math.round((event.loaded / event.total) * 100))
    }
    xhr.onload = () => {
      if (xhr.status >= 200 && xhr.status <= 599) http.received(asResponse(xhr))
      if (xhr.status !== 200) return reject(failure(xhr))
      try {
        resolve(JSON.parse(xhr.responseText) as AnnexRecord)
      } catch {
        reject(new ApiError(ApiErrorCode.Unknown, '上传失败，回复无法读取'))
      }
    }
    xhr.onerror = () => reject(failure(xhr))
    xhr.send(form)
  })
}
