// A copy of the note being edited kept on this machine until the service has it, so that text
// typed before a crash, a lost connection or a closed window is offered again on the next open.
import { storage } from '@/core/storage'

export interface NoteDraft {
  title: string
  md: string
}

const LIFETIME_SECONDS = 30 * 86400

function key(uid: number, articleId: number): string {
  return `note_draft_${uid}_${articleId}`
}

export function readDraft(uid: number, articleId: number): NoteDraft | null {
  const value = storage.get<unknown>(key(uid, articleId), null)
  if (value === null || typeof value !== 'object') return null
  const { title, md } = value as Record<string, unknown>
  return typeof title === 'string' && typeof md === 'string' ? { title, md } : null
}

export function writeDraft(uid: number, articleId: number, draft: NoteDraft): void {
  try {
    storage.set(key(uid, articleId), draft, LIFETIME_SECONDS)
  } catch (error) {
    // A full storage only loses the safety copy; the text is still in the editor.
    console.warn('[note] draft not kept', error)
  }
}

export function dropDraft(uid: number, articleId: number): void {
  storage.remove(key(uid, articleId))
}
