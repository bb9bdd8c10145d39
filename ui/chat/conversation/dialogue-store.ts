// The open conversation: which one it is, its loaded messages, the typing indicator, the group's
// members and mute state, and the messages that arrived while the list was scrolled up. Scrolling
// is the message list's: the store asks for it on the bus (DIALOGUE_SCROLL_EVENT).
//
// The loaded messages are a window of the conversation. It usually ends with the newest message;
// opened at a found message (`around`), it holds the page around that one and stops short of the
// newest until the list has paged forward to it. Live messages that come meanwhile are held back,
// as they would otherwise follow older ones across a gap, and join the window when it reaches
// the newest.
import { defineStore } from 'pinia'
import { markRaw } from 'vue'
import { callApi } from '@/core/api-call'
import { bus } from '@/core/event-bus'
import { useUserStore } from '@/core/user-store'
import { fetchMessageDelete, fetchMessageRevoke } from '../api'
import { contactPort, type GroupMemberItem } from '../model/contact-port'
import { memberListReloaded } from '../model/conversation-side'
import type { MessageRecord } from '../model/message-record'
import { displayName, type SessionRecord } from '../model/session-record'
import { TalkMode } from '../model/talk-mode'

/** How long the peer counts as typing after its last typing event. */
export const TYPING_MS = 2000

/** What the store asks of the message list, the one that knows its scroller. */
export const DIALOGUE_SCROLL_EVENT = 'dialogue:scroll'

/** To the end; or, after a live message joined, follow it or count it for the button. */
export type DialogueScroll = { to: 'end'; smooth: boolean } | { to: 'arrived'; own: boolean }

const askScroll = (ask: DialogueScroll) => bus.emit(DIALOGUE_SCROLL_EVENT, ask)

/**
 * Live messages held back at most while the window stops short of the newest. They matter only
 * for the last page's request, which the service may have answered before they came; older ones
 * are on the pages by then.
 */
export const HELD_LIMIT = 500

/** A member of the open group, as the group member list gives it, by `id`. */
export interface MemberEntry extends Omit<GroupMemberItem, 'user_id'> {
  id: number
}

function initialState() {
  return {
    index_name: '',
    target: { username: '', description: '', talk_mode: 0, to_from_id: 0 },
    keyboard: false,
    records: [] as MessageRecord[],
    /** the message the window was opened at; '' when it was opened at the newest */
    around: '',
    /** whether the window holds the newest message, so that live messages join it */
    atLiveEnd: true,
    /** live messages that came while the window stopped short of the newest, as they came */
    held: [] as MessageRecord[],
    unreadBubble: 0,
    isShowEditor: false,
    members: [] as MemberEntry[],
    groupIsMute: false,
    groupSelfIsLeader: false,
    /** Changes with every opening and reset, so that late replies can tell they are stale. */
    serial: 0,
  }
}

/**
 * A record as the store keeps it: not made deeply reactive (tens of thousands of them would each
 * get a proxy) and never changed in place, so the list may keep what it drew for a record for as
 * long as the record is the same object. The array of records stays reactive.
 */
function frozen(record: MessageRecord): MessageRecord {
  return markRaw(record)
}

// The one typing timer; owned by the store, cleared on every reset.
let typingTimer: ReturnType<typeof setTimeout> | undefined

function stopTyping() {
  if (typingTimer !== undefined) clearTimeout(typingTimer)
  typingTimer = undefined
}

export const useDialogueStore = defineStore('dialogue', {
  state: initialState,
  getters: {
    isGroupTalk: (state) => state.target.talk_mode === TalkMode.Group,
  },
  actions: {
    /** Back to "nothing open": the welcome view shows. */
    resetDialogue() {
      stopTyping()
      const serial = this.serial + 1
      this.$patch((state) => Object.assign(state, initialState(), { serial }))
    },

    /** Opens the conversation at its newest messages, or at the message `around`. */
    setDialogue(session: SessionRecord, around = '') {
      stopTyping()
      const fresh = {
        ...initialState(),
        serial: this.serial + 1,
        around,
        atLiveEnd: !around,
        index_name: session.index_name,
        target: {
          username: displayName(session),
          description: '',
          talk_mode: session.talk_mode,
          to_from_id: session.to_from_id,
        },
        isShowEditor: session.is_robot !== 1,
      }
      this.$patch((state) => Object.assign(state, fresh))
      if (session.talk_mode === TalkMode.Group) void this.updateGroupMembers()
      else void this.loadContactDetail()
    },

    async updateGroupMembers() {
      const serial = this.serial
      const { detail, members } = await contactPort().loadGroup(this.target.to_from_id)
      if (serial !== this.serial) return
      if (detail) {
        this.groupIsMute = Number(detail.is_mute) === 1
        this.groupSelfIsLeader = detail.is_manager === true
      }
      if (!members) return
      this.members = members.map((item) => ({
        id: Number(item.user_id),
        nickname: String(item.nickname ?? ''),
        avatar: String(item.avatar ?? ''),
        gender: Number(item.gender ?? 0),
        leader: Number(item.leader ?? 3),
        remark: String(item.remark ?? ''),
        is_mute: Number(item.is_mute ?? 0),
      }))
      const self = this.members.find((member) => member.id === useUserStore().uid)
      if (self && (self.leader === 1 || self.leader === 2)) this.groupSelfIsLeader = true
      memberListReloaded()
    },

    async loadContactDetail() {
      const serial = this.serial
      const motto = await contactPort().loadMotto(this.target.to_from_id)
      if (motto === undefined || serial !== this.serial) return
      this.target.description = motto
    },

    clearDialogueRecord() {
      this.records = []
    },

    /** The open conversation again, at the message `msgId` (the message list loads its page). */
    jumpTo(msgId: string) {
      this.$patch({ around: msgId, atLiveEnd: false, held: [] })
    },

    /**
     * Back to the newest messages (the message list loads them). A window at the newest already
     * is left as it is; one short of it keeps holding live messages until the newest page is in.
     */
    showLatest() {
      this.around = ''
    },

    /** Newer records (oldest first) after the loaded ones; ids already shown are left out. */
    pushDialogueRecords(list: MessageRecord[]) {
      const seen = new Set(this.records.map((record) => record.msg_id))
      const fresh = list.filter((record) => record.msg_id && !seen.has(record.msg_id))
      if (fresh.length) this.records = [...this.records, ...fresh.map(frozen)]
    },

    /** The window reached the newest message: what was held back follows, and live ones join. */
    joinLiveEnd() {
      const held = this.held
      this.$patch({ atLiveEnd: true, held: [] })
      this.pushDialogueRecords(held)
    },

    /** Older records go before the loaded ones; ids already shown, repeated or missing are left out. */
    unshiftDialogueRecord(list: MessageRecord[]) {
      const seen = new Set(this.records.map((record) => record.msg_id))
      const fresh = list.filter((record) => {
        if (!record.msg_id || seen.has(record.msg_id)) return false
        seen.add(record.msg_id)
        return true
      })
      if (fresh.length) this.records = [...fresh.map(frozen), ...this.records]
    },

    /** A live message: after the loaded ones, or held back while the window is short of the end. */
    addDialogueRecord(record: MessageRecord) {
      const list = this.atLiveEnd ? this.records : this.held
      if (list.some((item) => item.msg_id === record.msg_id)) return
      list.push(frozen(record))
      if (list.length > HELD_LIMIT && !this.atLiveEnd) list.shift()
    },

    /** The record is replaced, never changed in place (see `frozen`); a held one too. */
    updateDialogueRecord(patch: Partial<MessageRecord> & { msg_id: string }) {
      for (const list of [this.records, this.held]) {
        const index = list.findIndex((item) => item.msg_id === patch.msg_id)
        if (index >= 0) list[index] = frozen({ ...list[index], ...patch })
      }
    },

    batchDelDialogueRecord(ids: string[]) {
      const doomed = new Set(ids)
      this.records = this.records.filter((record) => !doomed.has(record.msg_id))
      this.held = this.held.filter((record) => !doomed.has(record.msg_id))
    },

    /** Repeated typing events keep the indicator until TYPING_MS after the last one. */
    triggerKeyboard() {
      this.keyboard = true
      stopTyping()
      typingTimer = setTimeout(() => {
        typingTimer = undefined
        this.keyboard = false
      }, TYPING_MS)
    },

    setUnreadBubble(reset = false) {
      this.unreadBubble = reset ? 0 : this.unreadBubble + 1
    },

    async deleteRecord(ids: string[]) {
      const { talk_mode, to_from_id } = this.target
      const [err] = await callApi(fetchMessageDelete, { talk_mode, to_from_id, msg_ids: ids })
      if (!err) this.batchDelDialogueRecord(ids)
      return !err
    },

    /**
     * Shows the message as revoked at once. When the service refuses, the message is shown as it
     * was again: it is still visible to everybody else, so the sender must not believe it gone.
     */
    async revokeRecord(msgId: string) {
      const record = this.records.find((item) => item.msg_id === msgId)
      const before = record?.is_revoked ?? 0
      this.updateDialogueRecord({ msg_id: msgId, is_revoked: 1 })
      const { talk_mode, to_from_id } = this.target
      const [err] = await callApi(fetchMessageRevoke, { talk_mode, to_from_id, msg_id: msgId })
      if (err) this.updateDialogueRecord({ msg_id: msgId, is_revoked: before })
      return !err
    },

    scrollToBottom(smooth = false) {
      askScroll({ to: 'end', smooth })
    },

    /** After a live message joined the open conversation: follow it, or count it for the button. */
    applyLiveInsertScroll(own: boolean) {
      askScroll({ to: 'arrived', own })
    },
  },
})
