// The peer of the open private conversation is typing; typing elsewhere is not shown.
import type { useDialogueStore } from '../conversation/dialogue-store'
import { TalkMode } from '../model/talk-mode'
import { asFields, readInt } from './payload'

type Dialogue = Pick<ReturnType<typeof useDialogueStore>, 'target' | 'triggerKeyboard'>

export function createKeyboardHandler(dialogue: Dialogue): (payload: unknown) => void {
  return (payload) => {
    const fromId = readInt(asFields(payload)?.from_id)
    if (fromId === undefined || fromId <= 0) return
    const { target } = dialogue
    if (target.talk_mode === TalkMode.Single && target.to_from_id === fromId) {
      dialogue.triggerKeyboard()
    }
  }
}
