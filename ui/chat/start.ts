// Hooks the conversations into the rest of the client at start-up.
import { registerSessionListReload } from '@/core/session-hooks'
import { useTalkStore } from './talk-store'

/** Every opening of the socket reloads the whole session list: messages may have been missed. */
export function startChat(): void {
  registerSessionListReload(() => useTalkStore().loadTalkList())
}
