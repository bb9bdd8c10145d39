// A message was revoked: its row's summary says so and, when the conversation is on screen, the
// message turns into the revoked line. The row keeps its place and its unread count.
import type { useDialogueStore } from '../conversation/dialogue-store'
import { TalkMode, indexName } from '../model/talk-mode'
import type { useTalkStore } from '../sessions/talk-store'
import { asFields, dropMalformed, readInt } from './payload'

export interface RevokeEventDeps {
  talk: Pick<ReturnType<typeof useTalkStore>, 'updateItem'>
  dialogue: Pick<ReturnType<typeof useDialogueStore>, 'index_name' | 'updateDialogueRecord'>
  selfUid: () => number
  now: () => string
}

export function createRevokeHandler(deps: RevokeEventDeps): (payload: unknown) => void {
  return (payload) => {
    const fields = asFields(payload)
    const talkMode = readInt(fields?.talk_mode)
    const toFromId = readInt(fields?.to_from_id)
    const fromId = readInt(fields?.from_id)
    const msgId = fields?.msg_id
    if (toFromId === undefined || fromId === undefined || typeof msgId !== 'string') {
      dropMalformed('im.message.revoke', payload)
      return
    }
    // In a private conversation the peer is whoever of the two is not the signed-in user.
    const key =
      talkMode === TalkMode.Group
        ? indexName(TalkMode.Group, toFromId)
        : indexName(TalkMode.Single, fromId === deps.selfUid() ? toFromId : fromId)
    deps.talk.updateItem({
      index_name: key,
      msg_text: String(fields?.remark ?? ''),
      updated_at: deps.now(),
    })
    if (deps.dialogue.index_name === key) {
      deps.dialogue.updateDialogueRecord({ msg_id: msgId, is_revoked: 1 })
    }
  }
}
