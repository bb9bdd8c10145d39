// What conversations need from contacts and groups: presence, a peer's signature, a group's
// members and state, and the friend and group actions of the session row menu. Conversations
// may not import the contacts feature, so the contacts feature provides this when it starts
// (contact/feature.ts). Until then nothing is known and no action is offered.
import type { Component } from 'vue'
import { definePort } from '@/core/port'

/** A member as the group member list reply gives it. */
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

export interface GroupDetail {
  /** 1 the whole group is muted */
  is_mute?: number | string
  /** the signed-in user manages the group */
  is_manager?: boolean
}

/** Each part is missing when its request failed. */
export interface GroupState {
  detail?: GroupDetail
  members?: GroupMemberItem[]
}

export interface ContactPort {
  /** The last known state; undefined when unknown (drawn offline). Read reactively. */
  isPeerOnline(userId: number): boolean | undefined
  /** Asks the service, ten at a time; failures leave what was known. */
  refreshPresence(userIds: readonly number[]): Promise<void>
  /** The user's signature, or undefined when it could not be had. */
  loadMotto(userId: number): Promise<string | undefined>
  loadGroup(groupId: number): Promise<GroupState>
  // The row menu offers an action only when it is provided.
  /** The remark dialog; `done` receives the saved remark. */
  changeRemark?(contact: { user_id: number; remark: string }, done: (remark: string) => void): void
  /** The delete-friend confirmation; `done` runs once the friendship ended. */
  deleteContact?(
    contact: { user_id: number; nickname: string; remark: string },
    done: () => void,
  ): void
  /** The leave-group confirmation; `done` runs once the user left. */
  leaveGroup?(group: { group_id: number; name: string }, done: () => void): void
  /** Opens the user card of any user. */
  showUserInfo?(userId: number): void
  /** Opens the search for a user by mobile number. */
  searchUser?(): void
  /** Opens the group creation dialog; `created` receives the new group. */
  createGroup?(created: (group: { group_id: number; name: string }) => void): void
  /** The group tools of the conversation header, given `talkMode` and `toFromId`. */
  conversationTools?: Component
}

export const contactPort = definePort<ContactPort>({
  isPeerOnline: () => undefined,
  refreshPresence: async () => {},
  loadMotto: async () => undefined,
  loadGroup: async () => ({}),
})
