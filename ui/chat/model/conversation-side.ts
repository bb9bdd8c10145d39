// The side column of the open conversation, which other features fill (the group member column of
// the contacts feature is teleported into it), and the count of member list reloads of the open
// group, which such a column follows: it loads again whenever members join, leave, are removed or
// change role while it is shown.
import { readonly, ref } from 'vue'

/** Element id of the conversation panel's side column. */
export const CONVERSATION_SIDE_ID = 'conversation-side'

const revision = ref(0)

/** Read reactively: changes after each reload of the open group's members. */
export const memberListRevision = readonly(revision)

export function memberListReloaded(): void {
  revision.value++
}
