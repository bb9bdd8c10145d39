// The composer's emoticon tabs: the system table and the user's saved emoticons ("我的收藏"),
// newest first. The composer loads the collection each time it is created.
import { EmotionHappy, Heart } from '@icon-park/vue-next'
import { defineStore } from 'pinia'
import { markRaw, type Component } from 'vue'
import { callApi } from '@/core/api-call'
import {
  fetchEmoticonCustomizeCreate,
  fetchEmoticonCustomizeDelete,
  fetchEmoticonCustomizeList,
  fetchEmoticonCustomizeUpload,
  type SavedEmoticon,
} from './api'

export interface EmoticonTab {
  name: string
  icon: Component
  children?: SavedEmoticon[]
}

export const useEditorStore = defineStore('editor', {
  state: () => ({
    emoticon: {
      items: [
        { name: '系统表情', icon: markRaw(EmotionHappy) },
        { name: '我的收藏', icon: markRaw(Heart), children: [] as SavedEmoticon[] },
      ] as EmoticonTab[],
    },
  }),
  getters: {
    saved: (state): SavedEmoticon[] => state.emoticon.items[1]?.children ?? [],
  },
  actions: {
    setSaved(items: SavedEmoticon[]) {
      const tab = this.emoticon.items[1]
      if (tab) tab.children = items
    },

    async loadUserEmoticon() {
      const [err, reply] = await callApi(fetchEmoticonCustomizeList, {})
      if (err) {
        console.error('[sync] error:', err)
        return
      }
      this.setSaved(Array.isArray(reply.items) ? reply.items : [])
    },

    /** A failed upload interrupts the user: the picture they chose is not in the collection. */
    async uploadUserEmoticon(file: File): Promise<boolean> {
      const form = new FormData()
      form.append('file', file)
      const [err, reply] = await callApi(fetchEmoticonCustomizeUpload, form, { error: false })
      if (err) {
        window.alert(err.message)
        return false
      }
      this.setSaved([reply, ...this.saved])
      return true
    },

    async removeUserEmoticon(index: number, emoticonId: number): Promise<boolean> {
      const [err] = await callApi(fetchEmoticonCustomizeDelete, { emoticon_id: emoticonId })
      if (err) return false
      // The entry at that place, unless the list changed meanwhile: then the one with that id.
      const list = [...this.saved]
      const at =
        list[index]?.emoticon_id === emoticonId
          ? index
          : list.findIndex((item) => item.emoticon_id === emoticonId)
      if (at >= 0) list.splice(at, 1)
      this.setSaved(list)
      return true
    },

    /** Saves a picture seen in a conversation into the collection. */
    async collectImage(url: string): Promise<boolean> {
      const [err] = await callApi(
        fetchEmoticonCustomizeCreate,
        { url },
        { successText: '收藏成功' },
      )
      if (err) return false
      await this.loadUserEmoticon()
      return true
    },
  },
})
