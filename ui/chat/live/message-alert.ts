// What tells the user that a message arrived while he was not looking: the prompt tone and the
// desktop notification. Both stay quiet for his own messages, for conversations on
// do-not-disturb and for the conversation he is reading; each follows its own switch.
import type { ShowNotice } from '@/realtime/desktop-notification'

export interface ArrivedMessage {
  /** The conversation's key. */
  key: string
  own: boolean
  /** It arrived in the conversation on screen. */
  open: boolean
  disturb: boolean
}

export interface AlertSettings {
  isNotify: boolean
  isPromptTone: boolean
  /** The page is hidden (window minimised, closed to the tray, another tab). */
  isLeaveWeb: boolean
}

export interface AlertDeps {
  settings: AlertSettings
  showNotice: ShowNotice
  playTone: () => void
  /** Brings the conversation up; a click on the notification calls it. */
  openConversation: (key: string) => void
}

export function createMessageAlert(deps: AlertDeps): (message: ArrivedMessage) => void {
  return ({ key, own, open, disturb }) => {
    if (own || disturb) return
    // The conversation in front of the user needs no signal while he can see it.
    if (open && !deps.settings.isLeaveWeb) return
    if (deps.settings.isPromptTone) deps.playTone()
    if (deps.settings.isNotify) {
      deps.showNotice({ tag: key, onClick: () => deps.openConversation(key) })
    }
  }
}
