// Asks the service for the presence of users and records the answers. Silent by design: a
// failed request leaves what the presence store knew; an answer without "Y" means offline.
import { callApi } from '@/core/api-call'
import { fetchContactOnlineStatus } from './api'
import { usePresenceStore } from './presence-store'

/** Requests that run at the same time; the next batch starts when the whole batch has finished. */
export const PRESENCE_BATCH = 10

export async function refreshUserPresence(userId: number): Promise<void> {
  const [err, reply] = await callApi(
    fetchContactOnlineStatus,
    { user_id: userId },
    { error: false },
  )
  if (err) return
  usePresenceStore().setContactPresence(userId, reply?.online_status === 'Y')
}

export async function refreshUsersPresence(userIds: readonly number[]): Promise<void> {
  for (let start = 0; start < userIds.length; start += PRESENCE_BATCH) {
    await Promise.all(userIds.slice(start, start + PRESENCE_BATCH).map(refreshUserPresence))
  }
}
