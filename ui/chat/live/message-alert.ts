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

/** A conversation's notification is not raised again sooner: the one shown already says it all. */
export const NOTICE_QUIET_MS = 3000
/** The tone is not played again sooner, so that a burst of messages is one sound. */
export const TONE_QUIET_MS = 1000

export interface AlertDeps {
  settings: AlertSettings
  showNotice: ShowNotice
  playTone: () => void
  /** Brings the conversation up; a click on the notification calls it. */
  openConversation: (key: string) => void
  /** Milliseconds of a monotonic clock. */
  now: () => number
}

export function createMessageAlert(deps: AlertDeps): (message: ArrivedMessage) => void {
  let toneAt = -Infinity
  const noticeAt = new Map<string, number>()
  return ({ key, own, open, disturb }) => {
    if (own || disturb) return
    // The conversation in front of the user needs no signal while he can see it.
    if (open && !deps.settings.isLeaveWeb) return
    const now = deps.now()
    if (deps.settings.isPromptTone && now - toneAt >= TONE_QUIET_MS) {
      toneAt = now
      deps.playTone()
    }
    if (deps.settings.isNotify && now - (noticeAt.get(key) ?? -Infinity) >= NOTICE_QUIET_MS) {
      noticeAt.set(key, now)
      deps.showNotice({ tag: key, onClick: () => deps.openConversation(key) })
    }
  }
}
