// How conversations plug into the application.
import type { Feature } from '@/core/feature'
import { chatSocketEvents } from './live/socket-events'
import { provideTalkPort } from './model/talk-port'
import { useTalkStore } from './talk-store'
import { uploadMedia } from './uploads/media-upload'

// Contacts and groups open conversations and touch the list through this, for the page's life.
provideTalkPort({
  toTalk: (talkMode, toFromId, router) => useTalkStore().toTalk(talkMode, toFromId, router),
  loadTalkList: () => useTalkStore().loadTalkList(),
  addGroupSession: (groupId, name) => useTalkStore().addGroupSession(groupId, name),
  setRemark: (change) => useTalkStore().setRemark(change),
  uploadMedia: (file) => uploadMedia(file),
})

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
