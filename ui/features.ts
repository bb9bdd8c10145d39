// The feature folders the application is made of, how they are joined where one needs another
// it may not import, and how their registrations are put together: routes into the router, rail
// badges into the menu rail, session hooks into the session, socket handlers into the page's
// socket client, and each feature's start for the page's life.
import type { App } from 'vue'
import type { Router, RouterHistory } from 'vue-router'
import { useAsyncMessageStore } from './chat/conversation/async-message-store'
import { useDialogueStore } from './chat/conversation/dialogue-store'
import { chatFeature } from './chat/feature'
import { targetPort } from './chat/forward/target-port'
import { TalkMode, indexName } from './chat/model/talk-mode'
import { useTalkStore } from './chat/sessions/talk-store'
import { fetchContactList, fetchGroupList } from './contact/api'
import { contactFeature } from './contact/feature'
import { fetchOrganizeMembers } from './contact/organize/personnel-reader'
import { callApi } from './core/api-call'
import { stopAll, type Feature } from './core/feature'
import { createAppRouter } from './core/router'
import { registerSessionHooks } from './core/session-hooks'
import { LAYOUT_OVERLAYS } from './layout/overlays'
import { RAIL_BADGES } from './layout/rail-badges'
import { noteFeature } from './note/feature'
import { noteSharePort, type Friend } from './note/share-port'
import { pageSocket } from './realtime/socket-client'
import { callPort } from './rtc/call-port'
import { rtcFeature } from './rtc/feature'
import { directoryPort } from './search/directory-port'
import { searchFeature } from './search/feature'
import type { DirectoryColleague } from './search/switcher/switch-entries'
import { settingsFeature } from './settings/feature'

/** The ports that join features: each is provided from parts of the others. */
const joins: Feature = {
  start: () =>
    stopAll([
      // A shared note travels to each friend as a chat message.
      noteSharePort.provide({
        async loadFriends() {
          const [err, reply] = await callApi(fetchContactList, {})
          return err ? null : ((reply as { items?: Friend[] }).items ?? [])
        },
        sendText(toUserId, text) {
          useAsyncMessageStore().addAsyncMessage({
            type: 'text',
            talk_mode: TalkMode.Single,
            to_from_id: toUserId,
            quote_id: '',
            body: { content: text, text, mentions: [] },
          })
        },
      }),
      // Messages are forwarded to the user's friends and groups.
      targetPort.provide({
        async loadFriends() {
          const [err, reply] = await callApi(fetchContactList, {})
          return err ? null : (reply.items ?? [])
        },
        async loadGroups() {
          const [err, reply] = await callApi(fetchGroupList, {})
          return err ? null : (reply.items ?? [])
        },
      }),
      // The quick switcher offers friends, groups and the organization's members.
      directoryPort.provide({
        async loadDirectory() {
          const [friends, groups, colleagues] = await Promise.all([
            callApi(fetchContactList, {}, { error: false }),
            callApi(fetchGroupList, {}, { error: false }),
            fetchOrganizeMembers().then(
              (columns): DirectoryColleague[] =>
                columns.nicknames.map((nickname, row) => ({
                  user_id: columns.userIds[row],
                  nickname,
                  avatar: columns.avatars[row],
                })),
              () => [],
            ),
          ])
          return {
            friends: friends[1]?.items ?? [],
            groups: groups[1]?.items ?? [],
            colleagues,
          }
        },
      }),
      // Calls read the open conversation and leave their notices in conversations.
      callPort.provide({
        openConversation() {
          const { index_name, target } = useDialogueStore()
          return { index_name, ...target }
        },
        privateSession: (userId) => useTalkStore().findItem(indexName(TalkMode.Single, userId)),
        updateSession(key, text, updatedAt, seen) {
          useTalkStore().updateMessage(
            { index_name: key, msg_text: text, updated_at: updatedAt },
            seen,
          )
        },
        addRecord: (record) => useDialogueStore().addDialogueRecord(record),
      }),
    ]),
}

export const features: Feature[] = [
  chatFeature,
  contactFeature,
  noteFeature,
  settingsFeature,
  rtcFeature,
  searchFeature,
]

export function createFeatureRouter(history?: RouterHistory) {
  return createAppRouter({
    history,
    layout: () => import('./layout/MainLayout.vue'),
    sections: features.flatMap((feature) => feature.routes ?? []),
  })
}

/**
 * Hands every feature's rail badges, session hooks and socket handlers over and starts the
 * features, ports first; answers the function that undoes it all, in the reverse order.
 */
export function installFeatures(app: App, router: Router): () => void {
  app.provide(
    RAIL_BADGES,
    features.flatMap((feature) => feature.railBadges ?? []),
  )
  app.provide(
    LAYOUT_OVERLAYS,
    features.flatMap((feature) => feature.overlays ?? []),
  )
  const stops: Array<() => void> = []
  for (const { sessionHooks, socketEvents } of features) {
    if (sessionHooks) stops.push(registerSessionHooks(sessionHooks))
    for (const [event, handler] of Object.entries(socketEvents ?? {})) {
      stops.push(pageSocket().subscribe(event, handler))
    }
  }
  for (const feature of [joins, ...features]) {
    if (feature.start) stops.push(feature.start({ router }))
  }
  return stopAll(stops)
}
