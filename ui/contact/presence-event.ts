// Another user came online or went offline. Status 1 is online; any other value offline.
import type { usePresenceStore } from './presence-store'

type Presence = Pick<ReturnType<typeof usePresenceStore>, 'setContactPresence'>

export function createPresenceHandler(presence: Presence): (payload: unknown) => void {
  return (payload) => {
    const fields = (payload ?? {}) as { user_id?: unknown; status?: unknown }
    const userId = Number(fields.user_id)
    if (!Number.isInteger(userId) || userId <= 0) return
    presence.setContactPresence(userId, Number(fields.status) === 1)
  }
}
