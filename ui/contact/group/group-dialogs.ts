// Group dialogs opened from anywhere in the page: creation, invitation and management.
import { h } from 'vue'
import { openModal } from '../open-modal'
import GroupLaunch from './GroupLaunch.vue'
import GroupAdminDialog from './manage/GroupAdminDialog.vue'

export interface LaunchOutcome {
  created?: (group: { group_id: number; name: string }) => void
  invited?: (groupId: number) => void
}

/** Group id 0 creates a group; any other invites friends into it. */
export function openGroupLaunch(groupId: number, outcome: LaunchOutcome = {}): void {
  openModal((close) =>
    h(GroupLaunch, {
      groupId,
      onClose: close,
      onSubmit: (group: { group_id: number; name: string }) => outcome.created?.(group),
      onInvite: (id: number) => outcome.invited?.(id),
    }),
  )
}

export function openGroupAdmin(groupId: number): void {
  openModal((close) => h(GroupAdminDialog, { groupId, onClose: close }))
}
