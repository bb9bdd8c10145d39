// What the multi-select bar does with the chosen messages. Choosing ends after every delete and
// forward, whether the service took it or not: a refused delete leaves the messages in the list.
import type { MessageSendRequest } from '../api'
import { forwardRequest, type ForwardAction, type TargetEntry } from '../forward/forward-targets'
import type { Selection } from './selection'

export interface SelectionActionDeps {
  selection: Selection
  /** the open conversation, where the messages come from */
  target(): Pick<MessageSendRequest, 'talk_mode' | 'to_from_id'>
  deleteRecords(ids: string[]): Promise<unknown>
  send(request: MessageSendRequest): Promise<unknown>
  notice(text: string): void
}

export function createSelectionActions(deps: SelectionActionDeps) {
  const { selection } = deps
  return {
    async deleteChosen(): Promise<void> {
      if (selection.state.ids.length === 0) return deps.notice('请选择要删除的消息')
      const ids = [...selection.state.ids]
      selection.off()
      await deps.deleteRecords(ids)
    },

    /** Whether the target picker may open: something must be chosen first. */
    canForward(): boolean {
      if (selection.state.ids.length > 0) return true
      deps.notice('请选择要转发的消息')
      return false
    },

    async forward(
      action: ForwardAction,
      targets: readonly Pick<TargetEntry, 'type' | 'id'>[],
    ): Promise<void> {
      if (!this.canForward()) return
      const request = forwardRequest(deps.target(), action, selection.state.ids, targets)
      selection.off()
      await deps.send(request)
    },
  }
}
