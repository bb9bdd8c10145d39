// Whether the user may speak in the open group, and the notice shown instead of the composer.
import type { MemberEntry } from '../conversation/dialogue-store'

export interface MuteNotice {
  title: string
  subtitle: string
}

export const SELF_MUTED: MuteNotice = {
  title: '您已被禁言',
  subtitle: '联系群主或管理员解除禁言后可发言',
}
export const GROUP_MUTED: MuteNotice = {
  title: '全员禁言中',
  subtitle: '群主或管理员仍可发言，其他成员需等待关闭全员禁言',
}

export interface MuteState {
  isGroupTalk: boolean
  members: readonly MemberEntry[]
  groupIsMute: boolean
  groupSelfIsLeader: boolean
}

export function muteNotice(state: MuteState, uid: number): MuteNotice | null {
  if (!state.isGroupTalk) return null
  const self = state.members.find((member) => member.id === uid)
  if (self?.is_mute === 1) return SELF_MUTED
  const leader = state.groupSelfIsLeader || self?.leader === 1 || self?.leader === 2
  return state.groupIsMute && !leader ? GROUP_MUTED : null
}
