// The call store: turns invitations, signals and the header's call buttons into the decision
// that a call is shown. The call window (RtcCallModal) and its controller run the call itself.
import { defineStore } from 'pinia'
import { markRaw } from 'vue'
import { bus, type BusHandler } from '@/core/event-bus'
import { toastError, toastInfo, toastWarning } from '@/core/global-services'
import { callTarget, reportCallRecord } from './api'
import { addLocalCallLine } from './call-line'
import { callPort } from './call-port'
import { announceIncomingCall } from './incoming-alert'
import {
  callName,
  DuplicateWindow,
  inviteIndexName,
  inviteKey,
  readInvite,
  type CallInvite,
  type CallMedia,
} from './invite'
import { checkMedia } from './media-check'

let subscriptions: Array<[string, BusHandler]> = []

export const useRtcStore = defineStore('rtc', {
  state: () => ({
    show: false,
    media: 'video' as CallMedia,
    invite: null as CallInvite | null,
    endReason: 'none' as 'none' | 'busy',
    /** The room of the call shown, once known (the controller sets it). */
    roomName: '',
    duplicates: markRaw(new DuplicateWindow()),
  }),
  getters: {
    isIncoming: (state) => state.invite !== null,
    effectiveTalkMode(state): number {
      if (state.invite) return state.invite.scene === 'p2p' ? 1 : 2
      return callPort().openConversation().talk_mode
    },
    effectiveTargetId(state): number {
      const invite = state.invite
      if (!invite) return callPort().openConversation().to_from_id
      if (invite.scene === 'p2p') return invite.fromUserId
      return invite.groupId ?? callPort().openConversation().to_from_id
    },
    presetRoomName: (state) => state.invite?.roomName ?? null,
    peerLabel(state): string {
      const open = callPort().openConversation()
      const invite = state.invite
      if (!invite) return open.username
      if (invite.scene === 'p2p') {
        if (open.index_name === `1_${invite.fromUserId}`) return open.username || '私聊'
        const session = callPort().privateSession(invite.fromUserId)
        return session?.remark || session?.name || `用户 ${invite.fromUserId}`
      }
      if (invite.groupId !== undefined) {
        if (open.index_name === `2_${invite.groupId}`) return open.username || '群聊'
        return `群 #${invite.groupId}`
      }
      return open.username
    },
  },
  actions: {
    init() {
      if (subscriptions.length) return
      subscriptions = [
        ['rtc:incoming-call', (payload) => this.receiveInvite(payload)],
        ['rtc:signal', (payload) => this.receiveSignal(payload)],
        ['rtc:start-outgoing', (payload) => void this.startOutgoing(payload)],
      ]
      for (const [name, handler] of subscriptions) bus.subscribe(name, handler)
    },

    dispose() {
      for (const [name, handler] of subscriptions) bus.unsubscribe(name, handler)
      subscriptions = []
    },

    /** The window's two-way binding; hiding a call forgets its invitation. */
    setShow(show: boolean) {
      this.show = show
      if (!show) {
        this.invite = null
        this.roomName = ''
      }
    },

    async startOutgoing(payload: unknown) {
      const media: CallMedia =
        (payload as { media?: unknown } | null)?.media === 'audio' ? 'audio' : 'video'
      if (this.show) {
        toastWarning('当前已有通话，请先结束后再发起')
        return
      }
      const open = callPort().openConversation()
      if (!open.index_name || open.to_from_id <= 0) {
        toastError('请先选择会话')
        return
      }
      const failure = await checkMedia(media)
      if (failure) {
        toastError(failure)
        return
      }
      // A call may have arrived while the devices were being asked.
      if (this.show) return
      this.invite = null
      this.endReason = 'none'
      this.media = media
      this.show = true
    },

    receiveInvite(payload: unknown) {
      const invite = readInvite(payload)
      if (this.duplicates.repeated(inviteKey(invite), Date.now())) return
      if (this.show) {
        if (invite.roomName && invite.roomName === this.roomName) return
        this.declineBusy(invite)
        return
      }
      this.invite = invite
      this.endReason = 'none'
      this.media = invite.media
      this.roomName = invite.roomName
      this.show = true
      announceIncomingCall(invite)
    },

    /** Already in a call: the new one is turned down as busy and noted where it came from. */
    declineBusy(invite: CallInvite) {
      const groupOk = invite.scene !== 'group' || (invite.groupId ?? 0) > 0
      if (invite.roomName && invite.fromUserId > 0 && groupOk) {
        const target =
          invite.scene === 'group'
            ? callTarget(2, invite.groupId ?? 0)
            : callTarget(1, invite.fromUserId)
        void reportCallRecord({
          ...target,
          media: invite.media,
          result: 'busy',
          duration_sec: 0,
          room_name: invite.roomName,
        })
      }
      addLocalCallLine(inviteIndexName(invite), `${callName(invite.media)} · 已取消`)
      toastInfo('已取消当前来电')
    },

    receiveSignal(payload: unknown) {
      if (!this.show || this.invite) return
      if ((payload as { result?: unknown } | null)?.result !== 'busy') return
      const signal = readInvite(payload)
      // A late signal of an earlier call must not end this one.
      if (signal.roomName && this.roomName && signal.roomName !== this.roomName) return
      addLocalCallLine(inviteIndexName(signal), `${callName(signal.media)} · 对方忙线中`)
      this.endReason = 'busy'
      this.setShow(false)
      toastWarning('对方忙线中')
    },
  },
})
