// How conversations plug into the application.
import type { Feature } from '@/core/feature'
import { chatSocketEvents } from './live/socket-events'
import { useTalkStore } from './talk-store'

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
}
