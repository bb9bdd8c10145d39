// Endpoints of contacts, applications, groups, public groups and the organization directory.
import type { GroupDetail, GroupMemberItem } from '@/chat/model/contact-port'
import type { EmptyReply, EmptyRequest } from '@/core/api'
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

/** The user detail record as the service sends it; every field may be missing. */
export interface ContactDetailReply {
  user_id?: number
  nickname?: string
  avatar?: string
  motto?: string
  gender?: number
  mobile?: string
  email?: string
  relation?: number
  contact_group_id?: number
  contact_remark?: string
  card_bag_img?: string
}

export interface FriendItem {
  user_id: number
  nickname: string
  remark: string
  avatar: string
  gender: number
  motto: string
  group_id: number
}

export interface ItemsReply<T> {
  items?: T[]
}

export interface FriendGroupItem {
  id: number
  name: string
  count: number
}

export interface FriendGroupRow extends FriendGroupItem {
  sort: number
}

export interface FriendApplyItem {
  id: number
  user_id: number
  nickname: string
  avatar: string
  remark: string
  created_at: string
}

export interface GroupApplyItem extends FriendApplyItem {
  group_name?: string
}

export interface GroupSummary {
  group_id: number
  group_name: string
  avatar: string
  profile: string
  creator_id: number
}

export interface InviteFriend {
  user_id: number
  nickname: string
  remark: string
  avatar: string
}

export interface ApplyRequest {
  apply_id: number
  remark?: string
}

/** 1 switches on (or assigns), 2 switches off (or revokes). */
export type Action = 1 | 2

export interface GroupActionRequest extends GroupIdRequest {
  action: Action
}

export interface GroupUserActionRequest extends GroupActionRequest, UserIdRequest {}

export interface GroupUsersRequest extends GroupIdRequest {
  user_ids: number[]
}

/** A group member; `remark` is the member's group card. */
export interface GroupMember extends GroupMemberItem {
  motto?: string
}

export interface GroupMemberListReply {
  items?: GroupMember[]
}

export interface GroupNotice {
  content?: string
  updated_at?: string
  modify_user_name?: string
}

/** The group detail; every field may be missing. */
export interface GroupInfo extends GroupDetail {
  group_id?: number
  group_name?: string
  avatar?: string
  profile?: string
  /** the signed-in user's group card */
  visit_card?: string
  notice?: GroupNotice | null
  /** 1 listed among the public groups */
  is_overt?: number | string
}

export const fetchContactList = http.endpoint<EmptyRequest, ItemsReply<FriendItem>>(
  '/api/v1/contact/list',
  'POST',
)
export const fetchContactSearch = http.endpoint<{ mobile: string }, { user_id?: number }>(
  '/api/v1/contact/search',
  'POST',
)
export const fetchContactDetail = http.endpoint<UserIdRequest, ContactDetailReply>(
  '/api/v1/contact/detail',
  'POST',
)
export const fetchContactEditRemark = http.endpoint<EditRemarkRequest, EmptyReply>(
  '/api/v1/contact/edit-remark',
  'POST',
)
export const fetchContactChangeGroup = http.endpoint<UserIdRequest & GroupIdRequest, EmptyReply>(
  '/api/v1/contact/change-group',
  'POST',
)
export const fetchContactDelete = http.endpoint<UserIdRequest, EmptyReply>(
  '/api/v1/contact/delete',
  'POST',
)
export const fetchContactOnlineStatus = http.endpoint<UserIdRequest, OnlineStatusReply>(
  '/api/v1/contact/online-status',
  'POST',
)
export const fetchContactGroupList = http.endpoint<EmptyRequest, ItemsReply<FriendGroupItem>>(
  '/api/v1/contact-group/list',
  'POST',
)
export const fetchContactGroupSave = http.endpoint<{ items: FriendGroupRow[] }, EmptyReply>(
  '/api/v1/contact-group/save',
  'POST',
)

export const fetchContactApplyCreate = http.endpoint<
  UserIdRequest & { remark: string },
  EmptyReply
>('/api/v1/contact-apply/create', 'POST')
export const fetchContactApplyAccept = http.endpoint<ApplyRequest, EmptyReply>(
  '/api/v1/contact-apply/accept',
  'POST',
)
export const fetchContactApplyDecline = http.endpoint<ApplyRequest, EmptyReply>(
  '/api/v1/contact-apply/decline',
  'POST',
)
export const fetchContactApplyList = http.endpoint<EmptyRequest, ItemsReply<FriendApplyItem>>(
  '/api/v1/contact-apply/list',
  'POST',
)
export const fetchGroupApplyCreate = http.endpoint<GroupIdRequest & { remark: string }, EmptyReply>(
  '/api/v1/group-apply/create',
  'POST',
)
export const fetchGroupApplyAgree = http.endpoint<ApplyRequest, EmptyReply>(
  '/api/v1/group-apply/agree',
  'POST',
)
export const fetchGroupApplyDecline = http.endpoint<ApplyRequest, EmptyReply>(
  '/api/v1/group-apply/decline',
  'POST',
)
export const fetchGroupApplyList = http.endpoint<GroupIdRequest, ItemsReply<GroupApplyItem>>(
  '/api/v1/group-apply/list',
  'POST',
)
export const fetchGroupApplyAll = http.endpoint<EmptyRequest, ItemsReply<GroupApplyItem>>(
  '/api/v1/group-apply/all',
  'POST',
)

export const fetchGroupCreate = http.endpoint<
  { user_ids: number[]; name: string },
  { group_id?: number }
>('/api/v1/group/create', 'POST')
export const fetchGroupDetail = http.endpoint<GroupIdRequest, GroupInfo>(
  '/api/v1/group/detail',
  'POST',
)
export const fetchGroupList = http.endpoint<EmptyRequest, ItemsReply<GroupSummary>>(
  '/api/v1/group/list',
  'POST',
)
export const fetchGroupMemberList = http.endpoint<GroupIdRequest, GroupMemberListReply>(
  '/api/v1/group/member-list',
  'POST',
)
export const fetchGroupInvite = http.endpoint<GroupUsersRequest, EmptyReply>(
  '/api/v1/group/invite',
  'POST',
)
export const fetchGroupGetInviteFriends = http.endpoint<GroupIdRequest, ItemsReply<InviteFriend>>(
  '/api/v1/group/get-invite-friends',
  'POST',
)
export const fetchGroupRemoveMember = http.endpoint<GroupUsersRequest, EmptyReply>(
  '/api/v1/group/remove-member',
  'POST',
)
export const fetchGroupSecede = http.endpoint<GroupIdRequest, EmptyReply>(
  '/api/v1/group/secede',
  'POST',
)
export const fetchGroupDismiss = http.endpoint<GroupIdRequest, EmptyReply>(
  '/api/v1/group/dismiss',
  'POST',
)
export const fetchGroupHandover = http.endpoint<GroupIdRequest & UserIdRequest, EmptyReply>(
  '/api/v1/group/handover',
  'POST',
)
export const fetchGroupAssignAdmin = http.endpoint<GroupUserActionRequest, EmptyReply>(
  '/api/v1/group/assign-admin',
  'POST',
)
export const fetchGroupMute = http.endpoint<GroupActionRequest, EmptyReply>(
  '/api/v1/group/mute',
  'POST',
)
export const fetchGroupNoSpeak = http.endpoint<GroupUserActionRequest, EmptyReply>(
  '/api/v1/group/no-speak',
  'POST',
)
export const fetchGroupOvert = http.endpoint<GroupActionRequest, EmptyReply>(
  '/api/v1/group/overt',
  'POST',
)
export const fetchGroupRemarkUpdate = http.endpoint<
  GroupIdRequest & { remark: string },
  EmptyReply
>('/api/v1/group/remark-update', 'POST')
export const fetchGroupSetting = http.endpoint<
  GroupIdRequest & { group_name: string; avatar: string; profile: string },
  EmptyReply
>('/api/v1/group/setting', 'POST')
export const fetchGroupNoticeEdit = http.endpoint<GroupIdRequest & { content: string }, EmptyReply>(
  '/api/v1/group-notice/edit',
  'POST',
)

/** A public group as anybody sees it. */
export interface OvertGroupItem {
  group_id: number
  name: string
  avatar: string
  profile: string
  /** members now */
  count: number
  max_num: number
}

export interface OvertListReply extends ItemsReply<OvertGroupItem> {
  next?: boolean
}

export const fetchGroupOvertList = http.endpoint<{ page: number; name: string }, OvertListReply>(
  '/api/v1/group/overt-list',
  'POST',
)

/** A department; the entry -1 stands for the whole enterprise. */
export interface DepartmentItem {
  dept_id: number
  parent_id: number
  dept_name: string
  /** ids above it, from the top, joined by commas */
  ancestors: string
  count: number
}

export interface PersonnelItem {
  user_id: number
  nickname: string
  avatar: string
  gender: number
  motto: string
  remark?: string
  position_items?: { name: string; sort: number }[]
  dept_item?: { dept_id: number; ancestors: string }
}

export const fetchOrganizeDepartmentList = http.endpoint<EmptyRequest, ItemsReply<DepartmentItem>>(
  '/api/v1/organize/department-list',
  'POST',
)
/** Also requested from a worker (organize/personnel-reader.ts): the list can be very long. */
export const ORGANIZE_PERSONNEL_LIST = '/api/v1/organize/personnel-list'
export const fetchOrganizePersonnelList = http.endpoint<EmptyRequest, ItemsReply<PersonnelItem>>(
  ORGANIZE_PERSONNEL_LIST,
  'POST',
)
