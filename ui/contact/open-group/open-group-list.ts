// The public group list's state: pages appended as the user asks for more, a search that starts
// again at page 1, and replies that arrive after a newer request was made dropped.
import { reactive } from 'vue'
import type { OvertGroupItem, OvertListReply } from '../api'

/** The reply, or null when the request failed (already told). */
export type LoadPage = (request: { page: number; name: string }) => Promise<OvertListReply | null>

export function createOpenGroupList(load: LoadPage) {
  const state = reactive({ page: 1, name: '', next: false, items: [] as OvertGroupItem[] })
  let latest = 0

  async function fetchPage(page: number): Promise<boolean> {
    const ticket = ++latest
    const reply = await load({ page, name: state.name })
    if (ticket !== latest || !reply) return false
    const items = reply.items ?? []
    state.items = page === 1 ? items : [...state.items, ...items]
    state.page = page
    state.next = reply.next === true
    return true
  }

  return {
    state,
    /** Page 1 for the search text; the list is kept when it fails. */
    search(name: string) {
      state.name = name
      return fetchPage(1)
    },
    /**
     * The page after the last one shown. A failure leaves the page number where it was, so the
     * next click asks for the same page again instead of skipping it.
     */
    more() {
      return fetchPage(state.page + 1)
    },
  }
}
