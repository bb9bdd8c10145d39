// Composer drafts per conversation, kept across restarts. Each entry is the JSON text of
// {text: plain-text summary, ops: the composer's operations}; the session list shows `text`.
import { defineStore } from 'pinia'

export const useEditorDraftStore = defineStore('editor-draft', {
  persist: true,
  state: () => ({
    items: {} as Record<string, string>,
  }),
  getters: {
    /** The plain-text summary of a conversation's draft; empty without one or when unreadable. */
    draftText:
      (state) =>
      (indexName: string): string => {
        const entry = state.items[indexName]
        if (!entry) return ''
        try {
          const draft: unknown = JSON.parse(entry)
          const text = (draft as { text?: unknown } | null)?.text
          return typeof text === 'string' ? text : ''
        } catch {
          return ''
        }
      },
  },
})
