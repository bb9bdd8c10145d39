// The conversation events of the socket, bound to the page's stores. The stores are taken when
// the first event arrives: the handlers are registered before the state container is installed.
import type { SocketEventHandler } from '@/core/feature'
import { callApi } from '@/core/api-call'
import { playPromptTone } from '@/core/prompt-tone'
import { useSettingsStore } from '@/core/settings-store'
import { useUserStore } from '@/core/user-store'
import { createNoticeShower } from '@/realtime/desktop-notification'
import { fetchTalkSessionClearUnreadNum, fetchTalkSessionCreate } from '../api'
import { useAsyncMessageStore } from '../async-message-store'
import { useDialogueStore } from '../dialogue-store'
import { nowText } from '../model/time-text'
import { useTalkStore } from '../talk-store'
import { openConversation } from './conversation-opener'
import { createKeyboardHandler } from './keyboard-event'
import { createMessageAlert } from './message-alert'
import { createMessageHandler } from './message-event'
import { createRevokeHandler } from './revoke-event'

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
      schedule: (turn) =>
        document.hidden ? void setTimeout(turn, 0) : void requestAnimationFrame(() => turn()),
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
