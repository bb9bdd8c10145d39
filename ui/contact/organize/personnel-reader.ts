// The organization's members, requested and read in a worker so that twenty thousand of them
// reach the page without a long task: the page's client supplies the address and token, and the
// reply's status and headers come back to it, so that time-outs, retries, errors, refreshed
// tokens and the expired sign-in prompt are those of every other call.
import type { OutgoingRequest } from '@/core/api-client'
import { ApiError } from '@/core/api-error'
import { http } from '@/core/http'
import { fetchOrganizePersonnelList, ORGANIZE_PERSONNEL_LIST } from '../api'
import type { MemberColumns } from './member-columns'
import { readPersonnelReply } from './personnel-reply'

/** What the worker answers. `reply` is missing when no reply came (unreachable, timed out). */
export type ReaderReply = { reply?: { status: number; headers: [string, string][] } } & (
  { columns: MemberColumns } | { error: { errcode: number; message: string } }
)

async function readHere(): Promise<MemberColumns> {
  return readPersonnelReply(await fetchOrganizePersonnelList({}))
}

function readInWorker(request: OutgoingRequest): Promise<MemberColumns> {
  return new Promise((resolve, reject) => {
    const worker = new Worker(new URL('./personnel-reader.worker.ts', import.meta.url), {
      type: 'module',
    })
    worker.onmessage = ({ data }: MessageEvent<ReaderReply>) => {
      worker.terminate()
      if (data.reply) {
        http.received(
          new Response(null, { status: data.reply.status, headers: data.reply.headers }),
        )
      }
      if ('columns' in data) resolve(data.columns)
      else reject(new ApiError(data.error.errcode, data.error.message))
    }
    // A worker that cannot start has sent nothing yet: the request is made here instead.
    worker.onerror = () => {
      worker.terminate()
      readHere().then(resolve, reject)
    }
    worker.postMessage(request)
  })
}

/** The members in pinyin order, as columns. Fails with an `ApiError`, like any endpoint. */
export function fetchOrganizeMembers(): Promise<MemberColumns> {
  if (typeof Worker === 'undefined') return readHere()
  const request = http.outgoing(ORGANIZE_PERSONNEL_LIST)
  // The worker resolves addresses against its own script; the service's must stay as it is.
  request.url = new URL(request.url, location.href).href
  return readInWorker(request)
}
