// How conversations plug into the application.
import { stopAll, type Feature } from '@/core/feature'
import { startPresenceRefresher } from '@/realtime/presence-refresher'
import { startUnreadTitle } from '@/realtime/unread-title'
import { lendRouterForNotices } from './live/conversation-opener'
import { chatSocketEvents } from './live/socket-events'
import { talkPort } from './model/talk-port'
import { useTalkStore } from './sessions/talk-store'

export const chatFeature: Feature = {
  routes: [
    {
      path: '/message',
      name: 'message',
      meta: { auth: true },
      component: () => import('./MessageView.vue'),
    },
  ],
  railBadges: [{ link: '/message', shown: () => useTalkStore().talkUnreadNum > 0 }],
  // Every opening of the socket reloads the whole list: messages may have been missed meanwhile.
  sessionHooks: { socketOpen: () => useTalkStore().loadTalkList() },
  socketEvents: chatSocketEvents,
  // Contacts and groups open conversations and touch the list through the port. The unread count
  // goes into the window title, the session list's peers have their presence refreshed, and a
  // click on a desktop notification opens its conversation with the application's router.
  start: ({ router }) => {
    const talk = useTalkStore()
    return stopAll([
      talkPort.provide({
        toTalk: (talkMode, toFromId, via, around) => talk.toTalk(talkMode, toFromId, via, around),
        sessions: () => talk.items,
        loadTalkList: () => talk.loadTalkList(),
        addGroupSession: (groupId, name) => talk.addGroupSession(groupId, name),
        setRemark: (change) => talk.setRemark(change),
      }),
      startUnreadTitle(() => talk.talkUnreadNum),
      startPresenceRefresher(
        router,
        (which) => void talk.refreshSessionFriendsPresence(which === 'unknown'),
      ),
      lendRouterForNotices(router),
    ])
  },
}
