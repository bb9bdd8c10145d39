// The last known online state of other users, for every view that draws a presence dot. It has
// no server calls of its own: views and the realtime dispatch write into it.
import { defineStore } from 'pinia'

export const usePresenceStore = defineStore('presence', {
  state: () => ({
    onlineByUserId: {} as Record<number, boolean>,
  }),
  getters: {
    /** The recorded state, or undefined when unknown (views draw unknown as offline). */
    isPeerOnline:
      (state) =>
      (userId: number): boolean | undefined =>
        state.onlineByUserId[userId],
  },
  actions: {
    setContactPresence(userId: number, online: boolean) {
      if (!(userId > 0)) return
      this.onlineByUserId[userId] = online
    },
  },
})
