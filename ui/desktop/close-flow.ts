// What the window's close control does in the shell: the remembered choice, or the dialog.
import { toastError } from '@/core/global-services'
import { isDesktop } from './bridge'
import { readCloseChoice, rememberCloseChoice, type CloseAction } from './close-choice'
import { ensureTray, isNoTrayHost } from './tray'
import { appQuit, hideWindow, minimizeWindow, onCloseRequested, subscription } from './window-ops'

export const CLOSE_CONFIRM_EVENT = 'request-close-confirm'

export async function performCloseAction(action: CloseAction): Promise<void> {
  if (action === 'quit') {
    await appQuit()
    return
  }
  try {
    await ensureTray()
  } catch (error) {
    // Without any tray on this desktop a hidden window could never come back: minimise.
    if (isNoTrayHost(error)) {
      await minimizeWindow()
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
  if (choice) {
    await performCloseAction(choice)
    return
  }
  document.dispatchEvent(new CustomEvent(CLOSE_CONFIRM_EVENT))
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
