import { defineStore } from 'pinia'

/** One conversation of the session list; the list view fills in the remaining fields. */
export interface TalkSessionItem {
  index_name: string
  unread_num: number
  [field: string]: unknown
}

export const useTalkStore = defineStore('talk', {
  state: () => ({
    items: [] as TalkSessionItem[],
  }),
  getters: {
    /** Muted conversations count too: the rail's dot tells that anything is unread. */
    talkUnreadNum: (state) => state.items.reduce((sum, item) => sum + (item.unread_num || 0), 0),
  },
})
