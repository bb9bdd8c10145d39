import { defineStore } from 'pinia'
import { callApi } from './api-call'
import {
  fetchContactApplyUnreadNum,
  fetchGroupApplyUnreadNum,
  fetchUserSetting,
  type UserSettingReply,
} from './api'
import { removeToken } from './auth-token'
import { runSessionHooks } from './session-hooks'
import { storage } from './storage'

export interface UserState {
  uid: number
  mobile: string
  email: string
  nickname: string
  gender: number
  motto: string
  avatar: string
  online: boolean
  isQiye: boolean
  isContactApply: boolean
  isGroupApply: boolean
  themeBagImg: string
  cardBagImg: string
}

/** The first non-empty of the given values, trimmed. */
function firstFilled(...values: unknown[]): string {
  for (const value of values) {
    if (typeof value === 'string' && value.trim() !== '') return value.trim()
  }
  return ''
}

/** The account fields carried by the reply of /api/v1/user/setting; absent ones read as empty. */
function profileFromSetting(reply: UserSettingReply): Partial<UserState> {
  const info: Partial<UserSettingReply['user_info']> = reply.user_info ?? {}
  const setting = reply.setting ?? {}
  return {
    nickname: info.nickname ?? '',
    uid: info.uid ?? 0,
    avatar: info.avatar ?? '',
    gender: info.gender ?? 0,
    motto: info.motto ?? '',
    mobile: info.mobile ?? '',
    email: info.email ?? '',
    isQiye: Boolean(info.is_qiye),
    themeBagImg: firstFilled(setting.theme_bag_img, setting.themeBagImg),
    cardBagImg: firstFilled(setting.card_bag_img, setting.cardBagImg),
  }
}

export const useUserStore = defineStore('user', {
  persist: true,
  state: (): UserState => ({
    uid: 0,
    mobile: '',
    email: '',
    nickname: '',
    gender: 0,
    motto: '',
    avatar: '',
    online: false,
    isQiye: false,
    isContactApply: false,
    isGroupApply: false,
    themeBagImg: '',
    cardBagImg: '',
  }),
  actions: {
    updateSocketStatus(online: boolean) {
      this.online = online
    },

    loadSetting() {
      void this.loadUserSetting()
      void this.loadFriendApplyNum()
      void this.loadGroupApplyUnread()
    },

    async loadUserSetting() {
      const [err, reply] = await callApi(fetchUserSetting, {})
      if (err) return
      this.$patch(profileFromSetting(reply))
      storage.set('user_info', reply)
    },

    async loadFriendApplyNum() {
      const [err, reply] = await callApi(fetchContactApplyUnreadNum, {})
      if (!err) this.isContactApply = reply.num > 0
    },

    async loadGroupApplyUnread() {
      const [err, reply] = await callApi(fetchGroupApplyUnreadNum, {})
      if (!err) this.isGroupApply = reply.num > 0
    },

    async logoutLogin() {
      // Never fails: a hook that cannot finish (the socket going down, say) is only logged.
      await runSessionHooks('signOut')
      this.$reset()
      storage.remove('user_info')
      removeToken()
      window.location.reload()
    },
  },
})
