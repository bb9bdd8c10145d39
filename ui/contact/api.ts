// Endpoints of contacts, applications, groups, votes and the organization directory.
import type { ApiBody, ApiReply } from '@/core/api-types'
import { http } from '@/core/http'

const post = (path: string) => http.endpoint<ApiBody, ApiReply>(path, 'POST')
const typed = <Req, Res>(path: string) => http.endpoint<Req, Res>(path, 'POST')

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
  [field: string]: unknown
}

export interface GroupDetailReply {
  /** 1 the whole group is muted */
  is_mute?: number | string
  is_manager?: boolean
  [field: string]: unknown
}

export interface GroupMemberItem {
  user_id: number
  nickname: string
  avatar: string
  gender: number
  /** 1 owner, 2 administrator, 3 member */
  leader: number
  remark: string
  /** 1 this member is muted */
  is_mute: number
}

export interface GroupMemberListReply {
  items?: GroupMemberItem[]
}

export const fetchContactList = post('/api/v1/contact/list')
export const fetchContactSearch = post('/api/v1/contact/search')
export const fetchContactDetail = typed<UserIdRequest, ContactDetailReply>('/api/v1/contact/detail')
export const fetchContactEditRemark = typed<EditRemarkRequest, unknown>(
  '/api/v1/contact/edit-remark',
)
export const fetchContactChangeGroup = post('/api/v1/contact/change-group')
export const fetchContactDelete = typed<UserIdRequest, unknown>('/api/v1/contact/delete')
export const fetchContactOnlineStatus = typed<UserIdRequest, OnlineStatusReply>(
  '/api/v1/contact/online-status',
)
export const fetchContactGroupList = post('/api/v1/contact-group/list')
export const fetchContactGroupSave = post('/api/v1/contact-group/save')

export const fetchContactApplyCreate = post('/api/v1/contact-apply/create')
export const fetchContactApplyAccept = post('/api/v1/contact-apply/accept')
export const fetchContactApplyDecline = post('/api/v1/contact-apply/decline')
export const fetchContactApplyList = post('/api/v1/contact-apply/list')
export const fetchContactApplyUnreadNum = http.endpoint<ApiBody, { num: number }>(
  '/api/v1/contact-apply/unread-num',
  'POST',
)
export const fetchGroupApplyCreate = post('/api/v1/group-apply/create')
export const fetchGroupApplyAgree = post('/api/v1/group-apply/agree')
export const fetchGroupApplyDecline = post('/api/v1/group-apply/decline')
export const fetchGroupApplyList = post('/api/v1/group-apply/list')
export const fetchGroupApplyAll = post('/api/v1/group-apply/all')
export const fetchGroupApplyUnreadNum = http.endpoint<ApiBody, { num: number }>(
  '/api/v1/group-apply/unread-num',
  'POST',
)

export const fetchGroupCreate = post('/api/v1/group/create')
export const fetchGroupDetail = typed<GroupIdRequest, GroupDetailReply>('/api/v1/group/detail')
export const fetchGroupList = post('/api/v1/group/list')
export const fetchGroupMemberList = typed<GroupIdRequest, GroupMemberListReply>(
  '/api/v1/group/member-list',
)
export const fetchGroupInvite = post('/api/v1/group/invite')
export const fetchGroupGetInviteFriends = post('/api/v1/group/get-invite-friends')
export const fetchGroupRemoveMember = post('/api/v1/group/remove-member')
export const fetchGroupSecede = typed<GroupIdRequest, unknown>('/api/v1/group/secede')
export const fetchGroupDismiss = post('/api/v1/group/dismiss')
export const fetchGroupHandover = post('/api/v1/group/handover')
export const fetchGroupAssignAdmin = post('/api/v1/group/assign-admin')
export const fetchGroupMute = post('/api/v1/group/mute')
export const fetchGroupNoSpeak = post('/api/v1/group/no-speak')
export const fetchGroupOvert = post('/api/v1/group/overt')
export const fetchGroupRemarkUpdate = post('/api/v1/group/remark-update')
export const fetchGroupSetting = post('/api/v1/group/setting')
export const fetchGroupNoticeEdit = post('/api/v1/group-notice/edit')

export const fetchGroupOvertList = post('/api/v1/group/overt-list')
export const fetchGroupVoteCreate = post('/api/v1/group-vote/create')
export const fetchGroupVoteDetail = post('/api/v1/group-vote/detail')
export const fetchGroupVoteSubmit = post('/api/v1/group-vote/submit')

export const fetchOrganizeDepartmentList = post('/api/v1/organize/department-list')
export const fetchOrganizePersonnelList = post('/api/v1/organize/personnel-list')
