// What the contacts feature offers to conversations: presence, signatures, group state and the
// friend and group actions of the session row menu.
import { defineAsyncComponent } from 'vue'
import { callApi } from '@/core/api-call'
import type { ContactPort } from '@/chat/model/contact-port'
import { fetchContactDetail, fetchGroupDetail, fetchGroupMemberList } from './api'
import { onChangeContactRemark, onDeleteContact } from './contact-actions'
import { openUserSearch, toShowUserInfo } from './friend/user-dialogs'
import { onSignOutGroup } from './group-actions'
import { openGroupLaunch } from './group/group-dialogs'

import { refreshUsersPresence } from './presence-refresh'
import { usePresenceStore } from './presence-store'

export const conversationPort: ContactPort = {
  isPeerOnline: (userId) => usePresenceStore().isPeerOnline(userId),
  refreshPresence: refreshUsersPresence,
  async loadMotto(userId) {
    const [err, detail] = await callApi(fetchContactDetail, { user_id: userId })
    return err ? undefined : (detail.motto ?? '')
  },
  async loadGroup(groupId) {
    const group = { group_id: groupId }
    const [[membersErr, members], [detailErr, detail]] = await Promise.all([
      callApi(fetchGroupMemberList, group),
      callApi(fetchGroupDetail, group),
    ])
    return {
      detail: detailErr ? undefined : detail,
      members: membersErr ? undefined : (members.items ?? []),
    }
  },
  changeRemark: (contact, done) => onChangeContactRemark(contact, ({ remark }) => done(remark)),
  deleteContact: onDeleteContact,
  leaveGroup: onSignOutGroup,
  showUserInfo: toShowUserInfo,
  searchUser: openUserSearch,
  createGroup: (created) => openGroupLaunch(0, { created }),
  // Loaded with the first conversation, not with the page.
  conversationTools: defineAsyncComponent(() => import('./group/GroupTools.vue')),
}
