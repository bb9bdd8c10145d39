// Composer drafts per conversation, kept across restarts. Each entry is the JSON text of
// {text: plain-text summary, ops: the composer's operations}; the session list shows `text`.
import { defineStore } from 'pinia'
import type { DeltaOp } from './delta-parser'

interface Draft {
  text: string
  ops: DeltaOp[]
}

function readDraft(entry: string | undefined): Partial<Draft> {
  if (!entry) return {}
  try {
    const draft: unknown = JSON.parse(entry)
    return draft !== null && typeof draft === 'object' ? (draft as Partial<Draft>) : {}
  } catch {
    return {}
  }
}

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
        const text = readDraft(state.items[indexName]).text
        return typeof text === 'string' ? text : ''
      },
    /** The composer content of a conversation's draft; undefined without a readable one. */
    draftOps:
      (state) =>
      (indexName: string): DeltaOp[] | undefined => {
        const ops = readDraft(state.items[indexName]).ops
        return Array.isArray(ops) ? ops : undefined
      },
  },
  actions: {
    saveDraft(indexName: string, text: string, ops: DeltaOp[]) {
      this.items[indexName] = JSON.stringify({ text, ops })
    },
    removeDraft(indexName: string) {
      delete this.items[indexName]
    },
  },
})
