// The window and process operations of the shell used by the title bar, the close flow and the
// tray. Each is a request to the shell's event loop.
import { invoke, listen, type Unlisten } from './bridge'

const windowOp = (op: string) => invoke<void>(`plugin:window|${op}`)

export const minimizeWindow = () => windowOp('minimize')
export const toggleMaximizeWindow = () => windowOp('toggle_maximize')
export const hideWindow = () => windowOp('hide')
export const showWindow = () => windowOp('show')
export const focusWindow = () => windowOp('set_focus')
export const isWindowMaximized = () => invoke<boolean>('plugin:window|is_maximized')
export const appQuit = () => invoke<void>('app_quit')

export async function showAndFocus(): Promise<void> {
  await showWindow()
  await focusWindow()
}

export interface CloseRequest {
  preventDefault(): void
}

export const onWindowResized = (callback: () => void): Promise<Unlisten> =>
  listen('resized', () => callback())

export const onCloseRequested = (callback: (event: CloseRequest) => void): Promise<Unlisten> =>
  listen<CloseRequest>('close-requested', callback)

/**
 * Subscribes now and returns a remover that also works before the subscription is in place:
 * it then unsubscribes as soon as the subscription arrives.
 */
export function subscription(subscribe: () => Promise<Unlisten>): () => void {
  let removed = false
  let unlisten: Unlisten | undefined
  subscribe().then(
    (fn) => (removed ? fn() : (unlisten = fn)),
    (error) => console.error(error),
  )
  return () => {
    removed = true
    unlisten?.()
    unlisten = undefined
  }
}
