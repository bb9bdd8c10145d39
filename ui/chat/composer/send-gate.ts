// Every send action of the composer passes here: nothing leaves while a mute notice applies or
// the socket is down; the kinds shown as pending bubbles go to the pending-send store, the rest
// are posted directly. Files go up before their message: `check` answers before the upload.
import type { MessageSendRequest } from '../api'
import type { ComposedRequest } from './send-requests'

export const OFFLINE_TEXT = '网络连接已中断，请稍后再试!'

/** Kinds shown at once as a pending bubble and delivered in the background. */
const PENDING_TYPES = new Set(['text', 'mixed', 'image', 'video', 'code'])

export interface SendGateDeps {
  muted(): boolean
  connected(): boolean
  target(): Pick<MessageSendRequest, 'talk_mode' | 'to_from_id'>
  addAsyncMessage(request: Omit<MessageSendRequest, 'msg_id'>): void
  /** Posts the request; true when the service took it (a failure shows its own text). */
  sendDirect(request: MessageSendRequest): Promise<boolean>
  showError(text: string): void
}

export function createSendGate(deps: SendGateDeps) {
  /** Whether anything may be sent now; tells the user why not. */
  const check = (): boolean => {
    if (deps.muted()) return false
    if (!deps.connected()) {
      deps.showError(OFFLINE_TEXT)
      return false
    }
    return true
  }

  /** Answers true when the message was accepted. */
  const send = async (composed: ComposedRequest): Promise<boolean> => {
    if (!check()) return false
    const request = { ...composed, ...deps.target() }
    if (PENDING_TYPES.has(request.type)) {
      deps.addAsyncMessage(request)
      return true
    }
    return deps.sendDirect(request)
  }

  return { check, send }
}
