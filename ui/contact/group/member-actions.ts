// The confirmed actions on one member of the management tab. One request at a time: while one
// runs, confirming any other does nothing and its dialog stays open.
import { callApi } from '@/core/api-call'
import {
  fetchGroupAssignAdmin,
  fetchGroupHandover,
  fetchGroupNoSpeak,
  fetchGroupRemoveMember,
  type GroupMember,
} from '../api'
import type { MemberActionKey } from './group-model'

type Confirmed = Exclude<MemberActionKey, 'card' | 'batch'>

interface ActionSpec {
  text: (nickname: string) => string
  request: (groupId: number, userId: number) => ReturnType<typeof callApi>
  toast: string
}

const ACTIONS: Record<Confirmed, ActionSpec> = {
  mute: {
    text: (name) => `确定要禁言 [${name}] 此用户吗？`,
    request: (group_id, user_id) => callApi(fetchGroupNoSpeak, { group_id, user_id, action: 1 }),
    toast: '操作成功',
  },
  unmute: {
    text: (name) => `确定要解除 [${name}] 此用户的禁言吗？`,
    request: (group_id, user_id) => callApi(fetchGroupNoSpeak, { group_id, user_id, action: 2 }),
    toast: '操作成功',
  },
  remove: {
    text: (name) => `删除 [${name}] 群成员？`,
    request: (group_id, user_id) =>
      callApi(fetchGroupRemoveMember, { group_id, user_ids: [user_id] }),
    toast: '删除成功',
  },
  handover: {
    text: (name) => `确定把群主权限转交给 [${name}] ？`,
    request: (group_id, user_id) => callApi(fetchGroupHandover, { group_id, user_id }),
    toast: '操作成功',
  },
  'admin-assign': {
    text: (name) => `确定要给 [${name}] 分配管理员权限吗？`,
    request: (group_id, user_id) =>
      callApi(fetchGroupAssignAdmin, { group_id, user_id, action: 1 }),
    toast: '操作成功',
  },
  'admin-revoke': {
    text: (name) => `确定解除 [${name}] 管理员权限吗？`,
    request: (group_id, user_id) =>
      callApi(fetchGroupAssignAdmin, { group_id, user_id, action: 2 }),
    toast: '操作成功',
  },
}

export function isConfirmedAction(key: MemberActionKey): key is Confirmed {
  return key in ACTIONS
}

export function createMemberActions(groupId: number, reload: () => void) {
  let busy = false

  /** Resolves true when the dialog may close. */
  async function run(key: Confirmed, member: GroupMember): Promise<boolean> {
    if (busy) return false
    busy = true
    try {
      const [err] = await ACTIONS[key].request(groupId, member.user_id)
      if (err) return false
      window.$message?.success(ACTIONS[key].toast)
      reload()
      return true
    } finally {
      busy = false
    }
  }

  function confirm(key: Confirmed, member: GroupMember): void {
    window.$dialog?.create({
      title: '温馨提示',
      content: ACTIONS[key].text(member.nickname),
      positiveText: '确定',
      negativeText: '取消',
      onPositiveClick: () => run(key, member),
    })
  }

  return { run, confirm }
}
