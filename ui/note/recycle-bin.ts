// The recycle bin dialog's two lists: notes and attachments deleted within the last 30 days.
import { reactive } from 'vue'
import { callApi } from '@/core/api-call'
import {
  fetchArticleAnnexForeverDelete,
  fetchArticleAnnexRecover,
  fetchArticleAnnexRecoverList,
  fetchArticleForeverDelete,
  fetchArticleRecover,
  fetchArticleRecoverList,
} from './api'
import type { RecycledAnnex, RecycledNote } from './records'

export function useRecycleBin(onNoteRecovered: () => void) {
  const bin = reactive({
    notes: [] as RecycledNote[],
    annexes: [] as RecycledAnnex[],
    loading: false,
    /** A list that could not be read: shown as a failure with a retry, never as an empty bin. */
    failed: { notes: false, annexes: false },
  })

  async function load(): Promise<void> {
    bin.loading = true
    const [[notesErr, notes], [annexErr, annexes]] = await Promise.all([
      callApi(fetchArticleRecoverList, {}),
      callApi(fetchArticleAnnexRecoverList, {}),
    ])
    bin.loading = false
    bin.failed = { notes: notesErr !== null, annexes: annexErr !== null }
    if (notesErr) console.error('[sync] error:', notesErr)
    else bin.notes = notes.items ?? []
    if (annexErr) console.error('[sync] error:', annexErr)
    else bin.annexes = annexes.items ?? []
  }

  async function recoverNote(id: number): Promise<void> {
    const [err] = await callApi(fetchArticleRecover, { article_id: id }, { successText: '已恢复' })
    if (err) return
    bin.notes = bin.notes.filter((item) => item.article_id !== id)
    onNoteRecovered()
  }

  async function purgeNote(id: number): Promise<void> {
    const [err] = await callApi(fetchArticleForeverDelete, { article_id: id })
    if (!err) bin.notes = bin.notes.filter((item) => item.article_id !== id)
  }

  async function recoverAnnex(id: number): Promise<void> {
    const [err] = await callApi(
      fetchArticleAnnexRecover,
      { annex_id: id },
      { successText: '已恢复' },
    )
    if (!err) bin.annexes = bin.annexes.filter((item) => item.annex_id !== id)
  }

  async function purgeAnnex(id: number): Promise<void> {
    const [err] = await callApi(fetchArticleAnnexForeverDelete, { annex_id: id })
    if (!err) bin.annexes = bin.annexes.filter((item) => item.annex_id !== id)
  }

  return { bin, load, recoverNote, purgeNote, recoverAnnex, purgeAnnex }
}
