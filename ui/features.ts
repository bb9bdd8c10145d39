// The feature folders the application is made of, and how their registrations are put together:
// routes into the router, rail badges into the menu rail, session hooks into the session, socket
// handlers into the page's socket client.
import type { App } from 'vue'
import type { RouterHistory } from 'vue-router'
import { useAsyncMessageStore } from './chat/async-message-store'
import { useDialogueStore } from './chat/dialogue-store'
import { chatFeature } from './chat/feature'
import { provideTargetPort } from './chat/forward/target-port'
import { TalkMode, indexName } from './chat/model/talk-mode'
import { useTalkStore } from './chat/talk-store'
import { fetchContactList, fetchGroupList } from './contact/api'
import { contactFeature } from './contact/feature'
import { callApi } from './core/api-call'
import type { Feature } from './core/feature'
import { createAppRouter } from './core/router'
import { registerSessionHooks } from './core/session-hooks'
import { RAIL_BADGES } from './layout/rail-badges'
import { noteFeature } from './note/feature'
import { provideNoteSharePort, type Friend } from './note/share-port'
import { pageSocket } from './realtime/socket-client'
import { provideCallPort } from './rtc/call-port'
import { rtcFeature } from './rtc/feature'
import { settingsFeature } from './settings/feature'

// A shared note travels to each friend as a chat message; notes may not import either feature.
provideNoteSharePort({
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
})

// Messages are forwarded to the user's friends and groups.
provideTargetPort({
  async loadFriends() {
    const [err, reply] = await callApi(fetchContactList, {})
    return err ? null : (reply.items ?? [])
  },
  async loadGroups() {
    const [err, reply] = await callApi(fetchGroupList, {})
    return err ? null : (reply.items ?? [])
  },
})

// Calls read the open conversation and leave their notices in conversations.
provideCallPort({
  openConversation() {
    const { index_name, target } = useDialogueStore()
    return { index_name, ...target }
  },
  privateSession: (userId) => useTalkStore().findItem(indexName(TalkMode.Single, userId)),
  updateSession(key, text, updatedAt, seen) {
    useTalkStore().updateMessage({ index_name: key, msg_text: text, updated_at: updatedAt }, seen)
  },
  addRecord: (record) => useDialogueStore().addDialogueRecord(record),
})

export const features: Feature[] = [
  chatFeature,
  contactFeature,
  noteFeature,
  settingsFeature,
  rtcFeature,
]

export function createFeatureRouter(history?: RouterHistory) {
  return createAppRouter({
    history,
    layout: () => import('./layout/MainLayout.vue'),
    sections: features.flatMap((feature) => feature.routes ?? []),
  })
}

/** Hands every feature's rail badges, session hooks and socket handlers over, for the page's life. */
export function installFeatures(app: App): void {
  app.provide(
    RAIL_BADGES,
    features.flatMap((feature) => feature.railBadges ?? []),
  )
  for (const { sessionHooks, socketEvents } of features) {
    if (sessionHooks) registerSessionHooks(sessionHooks)
    for (const [event, handler] of Object.entries(socketEvents ?? {})) {
      pageSocket().subscribe(event, handler)
    }
  }
}
