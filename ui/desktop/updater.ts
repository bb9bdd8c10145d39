// The shell's updater and process facilities as the update dialogs use them.
import { invoke, listen } from './bridge'

export const UPDATE_CHECK_TIMEOUT_MS = 45000

export type DownloadEvent =
  | { event: 'Started'; data: { contentLength?: number | null } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: 'Finished' }

export interface Update {
  version: string
  date?: string
  body?: string
  currentVersion: string
  downloadAndInstall(onEvent: (event: DownloadEvent) => void): Promise<void>
  close(): Promise<void>
}

interface UpdateReply {
  rid: number
  version: string
  currentVersion: string
  date: string | null
  body: string | null
}

type ProgressPayload = DownloadEvent & { rid: number }

function handle(reply: UpdateReply): Update {
  return {
    version: reply.version,
    date: reply.date ?? undefined,
    body: reply.body ?? undefined,
    currentVersion: reply.currentVersion,
    async downloadAndInstall(onEvent) {
      const unlisten = await listen<{ payload: ProgressPayload }>('updater-progress', (e) => {
        if (e.payload?.rid === reply.rid) onEvent(e.payload)
      })
      try {
        await invoke('plugin:updater|download_and_install', { rid: reply.rid })
      } finally {
        unlisten()
      }
    },
    async close() {
      await invoke('plugin:resources|close', { rid: reply.rid })
    },
  }
}

/** A newer signed build published on the release host, or null when this one is the newest. */
export async function checkForUpdate(timeout = UPDATE_CHECK_TIMEOUT_MS): Promise<Update | null> {
  const reply = await invoke<UpdateReply | null>('plugin:updater|check', { timeout })
  return reply ? handle(reply) : null
}

/** Starts the installed build in place of this process; settles only when that failed. */
export async function relaunch(): Promise<void> {
  await invoke('plugin:process|restart')
}
