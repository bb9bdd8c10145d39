// The signals of new activity that belong to the signed-in area as a whole: the unread count in
// the window title, the periodic presence refresh of the session list's peers, and the router
// with which a click on a desktop notification opens its conversation.
import type { Router } from 'vue-router'
import { lendRouterForNotices } from '@/chat/live/conversation-opener'
import { useTalkStore } from '@/chat/talk-store'
import { startPresenceRefresher } from '@/realtime/presence-refresher'
import { startUnreadTitle } from '@/realtime/unread-title'

/** Returns the function that stops all of them. */
export function startLiveSignals(router: Router): () => void {
  const talk = useTalkStore()
  const stops = [
    startUnreadTitle(() => talk.talkUnreadNum),
    startPresenceRefresher(
      router,
      (which) => void talk.refreshSessionFriendsPresence(which === 'unknown'),
    ),
    lendRouterForNotices(router),
  ]
  return () => stops.forEach((stop) => stop())
}
