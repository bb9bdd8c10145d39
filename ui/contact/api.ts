// Endpoints of contacts, applications, groups, votes and the organization directory.
import type { GroupDetail, GroupMemberItem } from '@/chat/model/contact-port'
import type { EmptyReply } from '@/core/api'
import { http } from '@/core/http'

export interface UserIdRequest {
  user_id: number
}

export interface GroupIdRequest {
  group_id: number
}

export interface EditRemarkRequest extends UserIdRequest {
  /** empty clears the remark */
  remark: string
}

/** "Y" online; anything else offline. */
export interface OnlineStatusReply {
  online_status?: string
}

/** The user detail record; only the fields read here are typed. */
export interface ContactDetailReply {
  user_id?: number
  nickname?: string
  avatar?: string
  motto?: string
}

export interface GroupMemberListReply {
  items?: GroupMemberItem[]
}

export const fetchContactList = http.endpoint('/api/v1/contact/list', 'POST')
export const fetchContactSearch = http.endpoint('/api/v1/contact/search', 'POST')
export const fetchContactDetail = http.endpoint<UserIdRequest, ContactDetailReply>(
  '/api/v1/contact/detail',
  'POST',
)
export const fetchContactEditRemark = http.endpoint<EditRemarkRequest, EmptyReply>(
  '/api/v1/contact/edit-remark',
  'POST',
)
export const fetchContactChangeGroup = http.endpoint('/api/v1/contact/change-group', 'POST')
export const fetchContactDelete = http.endpoint<UserIdRequest, EmptyReply>(
  '/api/v1/contact/delete',
  'POST',
)
export const fetchContactOnlineStatus = http.endpoint<UserIdRequest, OnlineStatusReply>(
  '/api/v1/contact/online-status',
  'POST',
)
export const fetchContactGroupList = http.endpoint('/api/v1/contact-group/list', 'POST')
export const fetchContactGroupSave = http.endpoint('/api/v1/contact-group/save', 'POST')

export const fetchContactApplyCreate = http.endpoint('/api/v1/contact-apply/create', 'POST')
export const fetchContactApplyAccept = http.endpoint('/api/v1/contact-apply/accept', 'POST')
export const fetchContactApplyDecline = http.endpoint('/api/v1/contact-apply/decline', 'POST')
export const fetchContactApplyList = http.endpoint('/api/v1/contact-apply/list', 'POST')
export const fetchGroupApplyCreate = http.endpoint('/api/v1/group-apply/create', 'POST')
export const fetchGroupApplyAgree = http.endpoint('/api/v1/group-apply/agree', 'POST')
export const fetchGroupApplyDecline = http.endpoint('/api/v1/group-apply/decline', 'POST')
export const fetchGroupApplyList = http.endpoint('/api/v1/group-apply/list', 'POST')
export const fetchGroupApplyAll = http.endpoint('/api/v1/group-apply/all', 'POST')

export const fetchGroupCreate = http.endpoint('/api/v1/group/create', 'POST')
export const fetchGroupDetail = http.endpoint<GroupIdRequest, GroupDetail>(
  '/api/v1/group/detail',
  'POST',
)
export const fetchGroupList = http.endpoint('/api/v1/group/list', 'POST')
export const fetchGroupMemberList = http.endpoint<GroupIdRequest, GroupMemberListReply>(
  '/api/v1/group/member-list',
  'POST',
)
export const fetchGroupInvite = http.endpoint('/api/v1/group/invite', 'POST')
export const fetchGroupGetInviteFriends = http.endpoint('/api/v1/group/get-invite-friends', 'POST')
export const fetchGroupRemoveMember = http.endpoint('/api/v1/group/remove-member', 'POST')
export const fetchGroupSecede = http.endpoint<GroupIdRequest, EmptyReply>(
  '/api/v1/group/secede',
  'POST',
)
export const fetchGroupDismiss = http.endpoint('/api/v1/group/dismiss', 'POST')
export const fetchGroupHandover = http.endpoint('/api/v1/group/handover', 'POST')
export const fetchGroupAssignAdmin = http.endpoint('/api/v1/group/assign-admin', 'POST')
export const fetchGroupMute = http.endpoint('/api/v1/group/mute', 'POST')
export const fetchGroupNoSpeak = http.endpoint('/api/v1/group/no-speak', 'POST')
export const fetchGroupOvert = http.endpoint('/api/v1/group/overt', 'POST')
export const fetchGroupRemarkUpdate = http.endpoint('/api/v1/group/remark-update', 'POST')
export const fetchGroupSetting = http.endpoint('/api/v1/group/setting', 'POST')
export const fetchGroupNoticeEdit = http.endpoint('/api/v1/group-notice/edit', 'POST')

export const fetchGroupOvertList = http.endpoint('/api/v1/group/overt-list', 'POST')
export const fetchGroupVoteCreate = http.endpoint('/api/v1/group-vote/create', 'POST')
export const fetchGroupVoteDetail = http.endpoint('/api/v1/group-vote/detail', 'POST')
export const fetchGroupVoteSubmit = http.endpoint('/api/v1/group-vote/submit', 'POST')

export const fetchOrganizeDepartmentList = http.endpoint('/api/v1/organize/department-list', 'POST')
export const fetchOrganizePersonnelList = http.endpoint('/api/v1/organize/personnel-list', 'POST')
