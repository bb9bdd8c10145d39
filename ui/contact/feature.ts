// How contacts, groups and applications plug into the application.
import type { RouteComponent, RouteRecordRaw } from 'vue-router'
import type { Feature } from '@/core/feature'
import { useUserStore } from '@/core/user-store'
import { contactPort } from '@/chat/model/contact-port'
import {
  createContactApplyHandler,
  createGroupApplyHandler,
  showInAppNotice,
} from './application-events'
import { conversationPort } from './conversation-port'
import { createPresenceHandler } from './presence-event'
import { usePresenceStore } from './presence-store'

function page(
  path: string,
  name: string,
  component: () => Promise<RouteComponent>,
  props?: Record<string, unknown>,
): RouteRecordRaw {
  return { path, name, meta: { auth: true }, component, props }
}

export const contactFeature: Feature = {
  routes: [
    {
      path: '/contact',
      name: 'contact',
      redirect: '/contact/friend',
      meta: { auth: true },
      component: () => import('./ContactLayout.vue'),
      children: [
        page('/contact/organize', 'organize', () => import('./organize/OrganizeView.vue')),
        page('/contact/friend', 'friend', () => import('./friend/FriendView.vue')),
        page('/contact/friend/apply', 'friend-apply', () => import('./apply/ApplyPage.vue'), {
          kind: 'friend',
        }),
        page('/contact/group', 'group', () => import('./group/GroupView.vue')),
        page('/contact/group/apply', 'group-apply', () => import('./apply/ApplyPage.vue'), {
          kind: 'group',
        }),
        page('/contact/open-group', 'open-group', () => import('./open-group/OpenGroupView.vue')),
      ],
    },
  ],
  railBadges: [
    {
      link: '/contact',
      // Pending friend or group applications; the account store keeps both flags.
      shown: () => {
        const user = useUserStore()
        return user.isContactApply || user.isGroupApply
      },
    },
  ],
  // The stores are taken per event: handlers are registered before the state container exists.
  socketEvents: {
    'im.contact.status': (payload) => createPresenceHandler(usePresenceStore())(payload),
    'im.contact.apply': (payload) =>
      createContactApplyHandler({ user: useUserStore(), notify: showInAppNotice })(payload),
    'im.group.apply': () =>
      createGroupApplyHandler({ user: useUserStore(), notify: showInAppNotice })(),
  },
  // Conversations draw presence and offer friend and group actions through the port.
  start: () => contactPort.provide(conversationPort),
}
