// A group's detail and members for a view that shows one group at a time. Requests are silent,
// and an answer for a group that is no longer shown (or for an older request) is dropped.
import { ref, watch, type Ref } from 'vue'
import { callApi } from '@/core/api-call'
import { useUserStore } from '@/core/user-store'
import { fetchGroupDetail, fetchGroupMemberList, type GroupInfo, type GroupMember } from '../api'
import { roleOf } from './group-model'

export function useGroupLoader(groupId: Ref<number>) {
  const user = useUserStore()
  const detail = ref<GroupInfo>({})
  const members = ref<GroupMember[]>([])
  const loadingDetail = ref(false)
  const loadingMembers = ref(false)
  let detailTicket = 0
  let membersTicket = 0

  async function loadDetail() {
    const ticket = ++detailTicket
    const id = groupId.value
    const [err, reply] = await callApi(
      fetchGroupDetail,
      { group_id: id },
      { error: false, loading: loadingDetail },
    )
    if (ticket === detailTicket) detail.value = err ? {} : reply
  }

  async function loadMembers() {
    const ticket = ++membersTicket
    const [err, reply] = await callApi(
      fetchGroupMemberList,
      { group_id: groupId.value },
      { error: false, loading: loadingMembers },
    )
    if (ticket === membersTicket) members.value = err ? [] : (reply.items ?? [])
  }

  watch(
    groupId,
    (id) => {
      detail.value = {}
      members.value = []
      detailTicket++
      membersTicket++
      if (!id) return
      void loadDetail()
      void loadMembers()
    },
    { immediate: true },
  )

  const role = () => roleOf(members.value, user.uid)
  return { detail, members, loadingDetail, loadingMembers, loadDetail, loadMembers, role }
}
