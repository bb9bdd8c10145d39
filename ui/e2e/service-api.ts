// Calls the reference service's API directly, as one signed-in user: how specs send what users
// send without driving the composer, and how they check what the service refuses.
type Json = Record<string, unknown>

export interface ApiReply {
  status: number
  body: Json
}

export class ServiceApi {
  constructor(
    readonly baseUrl: string,
    readonly token: string,
  ) {}

  /** Posts a JSON body or a form; answers the status and the parsed reply, refusals included. */
  async post(path: string, body: Json | FormData = {}): Promise<ApiReply> {
    const form = body instanceof FormData
    const reply = await fetch(`${this.baseUrl}${path}`, {
      method: 'POST',
      headers: {
        Authorization: `Bearer ${this.token}`,
        ...(form ? {} : { 'Content-Type': 'application/json' }),
      },
      body: form ? body : JSON.stringify(body),
    })
    return { status: reply.status, body: (await reply.json()) as Json }
  }

  /** Like `post`, but a refusal is an error. */
  async call(path: string, body: Json | FormData = {}): Promise<Json> {
    const { status, body: reply } = await this.post(path, body)
    if (status !== 200) throw new Error(`${path} answered ${status}: ${JSON.stringify(reply)}`)
    return reply
  }

  /** A file stored in one chunk under `name`; answers the upload id, or the refusal. */
  async upload(name: string, bytes: Uint8Array): Promise<ApiReply> {
    const init = await this.post('/api/v1/upload/init-multipart', {
      file_name: name,
      file_size: bytes.length,
    })
    if (init.status !== 200) return init
    const chunk = new FormData()
    chunk.set('file', new Blob([new Uint8Array(bytes)]), 'chunk')
    chunk.set('upload_id', String(init.body.upload_id))
    chunk.set('split_index', '1')
    chunk.set('split_num', '1')
    const put = await this.post('/api/v1/upload/multipart', chunk)
    return put.status === 200 ? init : put
  }

  /** The user's id, as the service knows it. */
  async uid(): Promise<number> {
    const reply = await this.call('/api/v1/user/setting')
    return Number((reply.user_info as { uid?: unknown } | undefined)?.uid)
  }
}

/** Runs the jobs with at most `width` of them in flight, answering their results in order. */
export async function inBatches<T, R>(
  items: readonly T[],
  width: number,
  job: (item: T, index: number) => Promise<R>,
): Promise<R[]> {
  const results: R[] = new Array<R>(items.length)
  let next = 0
  const lane = async () => {
    while (next < items.length) {
      const index = next++
      results[index] = await job(items[index]!, index)
    }
  }
  await Promise.all(Array.from({ length: Math.min(width, items.length) }, lane))
  return results
}
