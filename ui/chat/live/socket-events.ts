// The conversation events of the socket, bound to the page's stores. The stores are taken when
// the first event arrives: the handlers are registered before the state container is installed.
import type { SocketEventHandler } from '@/core/feature'
import { useUserStore } from '@/core/user-store'
import { useDialogueStore } from '../dialogue-store'
import { nowText } from '../model/time-text'
import { useTalkStore } from '../talk-store'
import { createKeyboardHandler } from './keyboard-event'
import { createRevokeHandler } from './revoke-event'

function bindHandlers() {
  const talk = useTalkStore()
  const dialogue = useDialogueStore()
  const user = useUserStore()
  const selfUid = () => user.uid
  const now = () => nowText()
  return {
    keyboard: createKeyboardHandler(dialogue),
    revoke: createRevokeHandler({ talk, dialogue, selfUid, now }),
  }
}

let bound: ReturnType<typeof bindHandlers> | undefined
const handlers = () => (bound ??= bindHandlers())

export const chatSocketEvents: Record<string, SocketEventHandler> = {
  'im.message.keyboard': (payload) => handlers().keyboard(payload),
  'im.message.revoke': (payload) => handlers().revoke(payload),
}
