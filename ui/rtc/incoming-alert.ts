// An incoming call must not go unnoticed while the window is hidden, in the tray or behind
// others: a desktop notification (when the user allows them) that brings the window forward
// on the incoming plate. The ring itself belongs to the ringing call (ring-tone.ts).
import { useSettingsStore } from '@/core/settings-store'
import { isDesktop } from '@/desktop/bridge'
import { showAndFocus } from '@/desktop/window-ops'
import { callName, type CallInvite } from './invite'

export const INCOMING_TITLE = 'QuorilIM 来电'

function bringForward(): void {
  if (isDesktop()) showAndFocus().catch((error) => console.error(error))
  else window.focus()
}

export function announceIncomingCall(
  invite: CallInvite,
  create: (title: string, options: NotificationOptions) => Notification = (title, options) =>
    new Notification(title, options),
): void {
  const unseen = document.visibilityState === 'hidden' || !document.hasFocus()
  if (!unseen || !useSettingsStore().isNotify) return
  if (typeof Notification === 'undefined' || Notification.permission !== 'granted') return
  try {
    // Names no caller: a notification may show on a locked or shared screen.
    const notification = create(INCOMING_TITLE, {
      body: `邀请你进行${callName(invite.media)}`,
      tag: `rtc-call:${invite.roomName}`,
      requireInteraction: true,
      icon: '/favicon.png',
    })
    notification.onclick = () => {
      notification.close()
      bringForward()
    }
  } catch (error) {
    console.error('call notification refused', error)
  }
}
