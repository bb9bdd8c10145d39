// What the window's close control does in the shell: the remembered choice, or the dialog.
import { toastError, toastWarning } from '@/core/global-services'
import { isDesktop } from './bridge'
import { readCloseChoice, rememberCloseChoice, type CloseAction } from './close-choice'
import { canUseTray, ensureTray, isNoTrayHost, NO_TRAY_TEXT } from './tray'
import { appQuit, hideWindow, onCloseRequested, subscription } from './window-ops'

export const CLOSE_CONFIRM_EVENT = 'request-close-confirm'

/** What the close dialog may offer, sent with `CLOSE_CONFIRM_EVENT`. */
export interface CloseConfirmDetail {
  trayOffered: boolean
}

export async function performCloseAction(action: CloseAction): Promise<void> {
  if (action === 'quit') {
    await appQuit()
    return
  }
  try {
    await ensureTray()
  } catch (error) {
    // The panel went away since the dialog asked: a hidden (or, with no panel, minimised)
    // window could never come back, so it stays.
    if (isNoTrayHost(error)) {
      toastWarning(NO_TRAY_TEXT)
      return
    }
    console.error(error)
    toastError('无法创建托盘图标，已取消最小化到托盘。请查看控制台或重新安装后重试。')
    return
  }
  await hideWindow()
}

export async function requestClose(): Promise<void> {
  if (!isDesktop()) return
  const choice = readCloseChoice()
  if (choice === 'quit') {
    await performCloseAction(choice)
    return
  }
  // Without a tray host a hidden or minimised window may be out of reach (a window manager with
  // no panel): a remembered "tray" asks again, with only what can work.
  const trayOffered = await canUseTray()
  if (choice === 'tray' && trayOffered) {
    await performCloseAction(choice)
    return
  }
  const detail: CloseConfirmDetail = { trayOffered }
  document.dispatchEvent(new CustomEvent(CLOSE_CONFIRM_EVENT, { detail }))
}

/** The close dialog's answer: remember it (or forget an earlier one), then act on it. */
export async function resolveCloseChoice(answer: {
  action: CloseAction
  remember: boolean
}): Promise<void> {
  rememberCloseChoice(answer.action, answer.remember)
  await performCloseAction(answer.action)
}

/** Every close request of the window is cancelled and goes through the close flow instead. */
export function installCloseInterception(): () => void {
  return subscription(() =>
    onCloseRequested((event) => {
      event.preventDefault()
      void requestClose()
    }),
  )
}
