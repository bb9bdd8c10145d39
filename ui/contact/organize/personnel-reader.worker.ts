// Requests and reads the organization's member list off the main thread, with the same client
// (time-out, retry, errors) as every call. The page supplies address and token and gets back the
// columns (number arrays handed over, not copied), or the error, and the reply's status and
// headers, from which its session learns of a refreshed token or an expired sign-in.
import type { OutgoingRequest } from '@/core/api-client'
import { ApiClient } from '@/core/api-client'
import { ApiError, ApiErrorCode } from '@/core/api-error'
import { columnBuffers } from './member-columns'
import type { ReaderReply } from './personnel-reader'
import { readPersonnelReply } from './personnel-reply'

self.onmessage = async ({ data: request }: MessageEvent<OutgoingRequest>) => {
  const client = new ApiClient({ baseUrl: '' })
  let reply: ReaderReply['reply']
  client.responseInterceptors.push((response, body) => {
    reply = { status: response.status, headers: [...response.headers] }
    return body
  })
  try {
    const columns = readPersonnelReply(
      await client.request(request.url, {}, { headers: request.headers }),
    )
    const answer: ReaderReply = { reply, columns }
    self.postMessage(answer, { transfer: columnBuffers(columns) })
  } catch (error) {
    const failure =
      error instanceof ApiError ? error : new ApiError(ApiErrorCode.Unknown, String(error))
    const answer: ReaderReply = {
      reply,
      error: { errcode: failure.errcode, message: failure.message },
    }
    self.postMessage(answer)
  }
}
