// Opening a conversation from outside any view (a click on a desktop notification): the
// conversations feature lends the application's router while it runs (chat/feature.ts).
import type { Router } from 'vue-router'
import { useTalkStore } from '../sessions/talk-store'

let lent: Router | undefined

/** Returns the function that takes the router back. */
export function lendRouterForNotices(router: Router): () => void {
  lent = router
  return () => {
    if (lent === router) lent = undefined
  }
}

export function openConversation(key: string): void {
  const talk = useTalkStore()
  const session = talk.findItem(key)
  if (!session || !lent) return
  void talk.toTalk(session.talk_mode, session.to_from_id, lent)
}
