// The entries of the @-mention list: everybody ("所有人") first, then the group's members whose
// name holds the search text. Private conversations have no members and so no list.
import { fileAddress } from '@/core/stored-file'
import type { MemberEntry } from '../conversation/dialogue-store'

export const MENTION_ALL_ID = 0
export const MENTION_ALL_NAME = '所有人'
/** The search after "@" may only be CJK ideographs; anything else closes the list. */
export const MENTION_SEARCH_CHARS = /^[\u4e00-\u9fa5]*$/
export const MENTION_SEARCH_MAX = 31

export interface MentionEntry {
  /** the user id as text, as the mention plug-in keeps it */
  id: string
  value: string
  avatar: string
  [key: string]: string
}

export function mentionEntries(members: readonly MemberEntry[], search: string): MentionEntry[] {
  if (members.length === 0) return []
  const candidates = [
    { id: String(MENTION_ALL_ID), value: MENTION_ALL_NAME, avatar: '' },
    ...members.map((member) => ({
      id: String(member.id),
      value: member.nickname,
      avatar: member.avatar,
    })),
  ]
  const needle = search.toLowerCase()
  return candidates.filter((entry) => entry.value.toLowerCase().includes(needle))
}

function mark(text: string, label?: string): HTMLElement {
  const badge = document.createElement('span')
  badge.className = 'mention-item__mark'
  badge.textContent = text
  if (label) badge.setAttribute('aria-label', label)
  return badge
}

/** One entry of the list: a small avatar and the name, built as elements (names stay text). */
export function renderMentionEntry(entry: { id: string; value: string; avatar?: unknown }) {
  const row = document.createElement('div')
  row.className = 'mention-item'
  const avatar = typeof entry.avatar === 'string' ? fileAddress(entry.avatar) : ''
  if (entry.id === String(MENTION_ALL_ID)) {
    row.append(mark('全', MENTION_ALL_NAME))
  } else if (/^(https?:|blob:|data:image\/)/i.test(avatar)) {
    const img = document.createElement('img')
    img.className = 'mention-item__avatar'
    img.referrerPolicy = 'no-referrer'
    img.src = avatar
    img.alt = ''
    row.append(img)
  } else {
    row.append(mark(Array.from(entry.value)[0] ?? '?'))
  }
  const name = document.createElement('span')
  name.className = 'mention-item__name'
  name.textContent = entry.value
  row.append(name)
  return row
}
