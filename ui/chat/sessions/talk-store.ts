// The session list: every conversation of the signed-in user in display order, and the operations
// with which the rest of the client finds, opens, creates and updates conversations.
import { defineStore } from 'pinia'
import type { Router } from 'vue-router'
import { callApi } from '@/core/api-call'
import { bus } from '@/core/event-bus'
import { toastWarning } from '@/core/global-services'
import {
  fetchTalkSessionClearUnreadNum,
  fetchTalkSessionCreate,
  fetchTalkSessionDelete,
  fetchTalkSessionDisturb,
  fetchTalkSessionList,
  fetchTalkSessionTop,
} from '../api'
import { useDialogueStore } from '../conversation/dialogue-store'
import { useEditorDraftStore } from '../composer/editor-draft-store'
import { contactPort } from '../model/contact-port'
import { normalizeSession, type SessionRecord } from '../model/session-record'
import { TalkMode, indexName } from '../model/talk-mode'

export const LoadStatus = { Loading: 2, Loaded: 3 } as const

export const MAX_PINNED = 18
export const PIN_LIMIT_TEXT = '置顶最多不能超过18个会话'

/** The conversation the message view opens when it is next shown (read once, then removed). */
export const OPEN_ON_ENTRY_KEY = 'send_message_index_name'
/** With it, the message it opens at; missing for the newest. */
export const OPEN_AT_MESSAGE_KEY = 'send_message_around'

export const SESSION_SWITCH_EVENT = 'session:switch'

type SessionPatch = Partial<SessionRecord> & { index_name: string }

const byUpdatedAtDescending = (a: SessionRecord, b: SessionRecord) =>
  a.updated_at < b.updated_at ? 1 : a.updated_at > b.updated_at ? -1 : 0

/**
 * Rows changed by live events while a list request is in flight: the reply may have been made
 * before those events, so for these rows the client's own state is the newer one.
 */
const liveDuringLoad = { loads: 0, keys: new Set<string>() }

const noteLiveChange = (key: string) => {
  if (liveDuringLoad.loads > 0) liveDuringLoad.keys.add(key)
}

const target = (session: SessionRecord) => ({
  talk_mode: session.talk_mode,
  to_from_id: session.to_from_id,
})

export const useTalkStore = defineStore('talk', {
  state: () => ({
    loadStatus: LoadStatus.Loading as number,
    items: [] as SessionRecord[],
    isShowSessionMenu: true,
  }),
  getters: {
    topItems: (state) => state.items.filter((item) => item.is_top === 1),
    unreadItems: (state) => state.items.filter((item) => item.unread_num > 0),
    groupItems: (state) => state.items.filter((item) => item.talk_mode === TalkMode.Group),
    friendItems: (state) => state.items.filter((item) => item.talk_mode === TalkMode.Single),
    /** Muted conversations count too: the rail's dot tells that anything is unread. */
    talkUnreadNum: (state) => state.items.reduce((sum, item) => sum + item.unread_num, 0),
  },
  actions: {
    findIndex(key: string): number {
      return this.items.findIndex((item) => item.index_name === key)
    },

    findItem(key: string): SessionRecord | undefined {
      return this.items.find((item) => item.index_name === key)
    },

    addItem(record: SessionRecord) {
      noteLiveChange(record.index_name)
      this.items.unshift(record)
    },

    /** A group the user just created goes to the front; its conversation is not opened. */
    addGroupSession(groupId: number, name: string) {
      if (this.findIndex(indexName(TalkMode.Group, groupId)) < 0)
        this.addItem(normalizeSession({ talk_mode: TalkMode.Group, to_from_id: groupId, name }))
    },

    delItem(key: string) {
      const index = this.findIndex(key)
      if (index >= 0) this.items.splice(index, 1)
    },

    updateItem(patch: SessionPatch) {
      const item = patch.index_name ? this.findItem(patch.index_name) : undefined
      if (item) Object.assign(item, patch)
    },

    /** A new message: read (own, or in the open conversation) or one more unread; then to the front. */
    updateMessage(
      message: Pick<SessionRecord, 'index_name' | 'msg_text' | 'updated_at'>,
      own = false,
    ) {
      const index = this.findIndex(message.index_name)
      if (index < 0) return
      const item = this.items[index]
      noteLiveChange(item.index_name)
      item.unread_num = own ? 0 : item.unread_num + 1
      item.msg_text = message.msg_text
      item.updated_at = message.updated_at
      if (index > 0) this.items.unshift(...this.items.splice(index, 1))
    },

    clearUnreadNum(key: string) {
      const item = this.findItem(key)
      if (item) item.unread_num = 0
    },

    setRemark({ user_id, remark }: { user_id: number; remark: string }) {
      this.updateItem({ index_name: indexName(TalkMode.Single, user_id), remark })
    },

    async loadTalkList() {
      liveDuringLoad.loads += 1
      const [err, reply] = await callApi(fetchTalkSessionList, {}).finally(() => {
        liveDuringLoad.loads -= 1
      })
      const liveKeys = [...liveDuringLoad.keys]
      if (liveDuringLoad.loads === 0) liveDuringLoad.keys.clear()
      if (err) return
      // Rows that changed while loading keep the client's state and their place in front.
      const changed = new Set(liveKeys)
      const liveRows = this.items.filter((item) => changed.has(item.index_name))
      const drafts = useEditorDraftStore()
      const loaded = (reply.items ?? [])
        .map((given) => {
          const session = normalizeSession(given)
          session.draft_text = drafts.draftText(session.index_name)
          return session
        })
        .filter((session) => !changed.has(session.index_name))
      this.items = [...liveRows, ...loaded.sort(byUpdatedAtDescending)]
      this.loadStatus = LoadStatus.Loaded
      void this.refreshSessionFriendsPresence()
    },

    refreshPeersOnlineStatus(userIds: readonly number[]) {
      return contactPort().refreshPresence(userIds)
    },

    /** The presence of every distinct private peer, in list order; or of those not known yet. */
    async refreshSessionFriendsPresence(onlyUnknown = false) {
      if (this.loadStatus !== LoadStatus.Loaded || this.items.length === 0) return
      const known = (id: number) => onlyUnknown && contactPort().isPeerOnline(id) !== undefined
      const peers = new Set<number>()
      for (const { to_from_id: id } of this.friendItems) if (id > 0 && !known(id)) peers.add(id)
      if (peers.size) await this.refreshPeersOnlineStatus([...peers])
    },

    /**
     * Opens a conversation from anywhere, creating its session first when the list lacks it; at
     * the message `around` when one is given.
     */
    async toTalk(talkMode: number, toFromId: number, router: Router, around = '') {
      const key = indexName(talkMode, toFromId)
      if (this.findIndex(key) < 0) {
        const [err, reply] = await callApi(fetchTalkSessionCreate, {
          talk_mode: talkMode,
          to_from_id: toFromId,
        })
        if (err) return
        // The realtime channel may have added it while the request ran.
        if (this.findIndex(key) < 0) this.addItem(normalizeSession(reply))
      }
      sessionStorage.setItem(OPEN_ON_ENTRY_KEY, key)
      if (around) sessionStorage.setItem(OPEN_AT_MESSAGE_KEY, around)
      else sessionStorage.removeItem(OPEN_AT_MESSAGE_KEY)
      await router.push({ path: '/message', query: { v: String(Date.now()) } })
    },

    /**
     * What a click on a row does; at the message `around` when one is given. Answers false when
     * the row is already open (the caller then leaves its search text alone).
     */
    openSession(key: string, around = ''): boolean {
      const dialogue = useDialogueStore()
      const session = this.findItem(key)
      if (!session) return false
      if (dialogue.index_name === key) {
        if (around) dialogue.jumpTo(around)
        return false
      }
      bus.emit(SESSION_SWITCH_EVENT, target(session))
      dialogue.setDialogue(session, around)
      if (session.unread_num > 0) {
        session.unread_num = 0
        void callApi(fetchTalkSessionClearUnreadNum, target(session), { error: false })
      }
      return true
    },

    async toggleTop(key: string) {
      const session = this.findItem(key)
      if (!session) return
      const pinning = session.is_top !== 1
      if (pinning && this.topItems.length >= MAX_PINNED) {
        toastWarning(PIN_LIMIT_TEXT)
        return
      }
      const [err] = await callApi(fetchTalkSessionTop, {
        ...target(session),
        action: pinning ? 1 : 2,
      })
      if (!err) session.is_top = pinning ? 1 : 2
    },

    async toggleDisturb(key: string) {
      const session = this.findItem(key)
      if (!session) return
      const muting = session.is_disturb !== 1
      const [err] = await callApi(fetchTalkSessionDisturb, {
        ...target(session),
        action: muting ? 1 : 2,
      })
      if (!err) session.is_disturb = muting ? 1 : 2
    },

    /** Takes a row off the list; when it was open, the welcome view comes back. */
    removeItem(key: string) {
      this.delItem(key)
      const dialogue = useDialogueStore()
      if (dialogue.index_name === key) dialogue.resetDialogue()
    },

    async removeSession(key: string) {
      const session = this.findItem(key)
      if (!session) return
      const [err] = await callApi(fetchTalkSessionDelete, target(session))
      if (!err) this.removeItem(key)
    },
  },
})
