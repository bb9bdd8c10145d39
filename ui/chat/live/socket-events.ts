// The conversation events of the socket, bound to the page's stores. The stores are taken when
// the first event arrives: the handlers are registered before the state container is installed.
import type { SocketEventHandler } from '@/core/feature'
import { callApi } from '@/core/api-call'
import { playPromptTone } from '@/core/prompt-tone'
import { useSettingsStore } from '@/core/settings-store'
import { useUserStore } from '@/core/user-store'
import { createNoticeShower } from '@/realtime/desktop-notification'
import { nowText } from '@/core/time-text'
import { fetchTalkSessionClearUnreadNum, fetchTalkSessionCreate } from '../api'
import { useAsyncMessageStore } from '../conversation/async-message-store'
import { useDialogueStore } from '../conversation/dialogue-store'
import { useTalkStore } from '../sessions/talk-store'
import { openConversation } from './conversation-opener'
import { createKeyboardHandler } from './keyboard-event'
import { createMessageAlert } from './message-alert'
import { createMessageHandler } from './message-event'
import { createRevokeHandler } from './revoke-event'

/** A hidden page draws no frames; a turn waits for one at most this long. */
const FRAME_FALLBACK_MS = 100

/**
 * Runs `turn` right before the next frame is drawn, so that a burst costs one screen update per
 * turn; a page that is or becomes hidden gets it from a timer instead.
 */
function beforeNextFrame(turn: () => void): void {
  let ran = false
  const once = () => {
    if (ran) return
    ran = true
    turn()
  }
  requestAnimationFrame(once)
  setTimeout(once, FRAME_FALLBACK_MS)
}

function bindHandlers() {
  const talk = useTalkStore()
  const dialogue = useDialogueStore()
  const user = useUserStore()
  const selfUid = () => user.uid
  const now = () => nowText()
  const alert = createMessageAlert({
    settings: useSettingsStore(),
    showNotice: createNoticeShower(),
    playTone: () => playPromptTone(),
    openConversation,
    now: () => performance.now(),
  })
  return {
    message: createMessageHandler({
      talk,
      dialogue,
      pending: useAsyncMessageStore().msgIdsCache,
      selfUid,
      createSession: async (target) => {
        const [err, reply] = await callApi(fetchTalkSessionCreate, target)
        return err ? undefined : reply
      },
      clearUnread: (target) =>
        void callApi(fetchTalkSessionClearUnreadNum, target, { error: false }),
      alert,
      now,
      schedule: beforeNextFrame,
    }),
    keyboard: createKeyboardHandler(dialogue),
    revoke: createRevokeHandler({ talk, dialogue, selfUid, now }),
  }
}

let bound: ReturnType<typeof bindHandlers> | undefined
const handlers = () => (bound ??= bindHandlers())

export const chatSocketEvents: Record<string, SocketEventHandler> = {
  'im.message': (payload) => handlers().message(payload),
  'im.message.keyboard': (payload) => handlers().keyboard(payload),
  'im.message.revoke': (payload) => handlers().revoke(payload),
}
