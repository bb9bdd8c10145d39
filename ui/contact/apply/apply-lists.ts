// The friend and group application lists and how they keep the account's unread flags: opening a
// friend list clears the friend flag once it has loaded; opening the group list clears the group
// flag at once. A friend application arriving while the list is open reloads it.
import dayjs from 'dayjs'
import { ref, watch, type Ref } from 'vue'
import { callApi } from '@/core/api-call'
import { useUserStore } from '@/core/user-store'
import {
  fetchContactApplyAccept,
  fetchContactApplyDecline,
  fetchContactApplyList,
  fetchGroupApplyAgree,
  fetchGroupApplyAll,
  fetchGroupApplyDecline,
  type FriendApplyItem,
  type GroupApplyItem,
} from '../api'

const WAITING_TEXT = '请稍等，正在处理'

/** "03/15 10:00" for an application time. */
export function applyTime(value: string): string {
  const time = dayjs(value)
  return time.isValid() ? time.format('MM/DD HH:mm') : value
}

/** A group application may name its group; a friend application never does. */
export interface ApplyList<T extends FriendApplyItem = GroupApplyItem> {
  items: Ref<T[]>
  loading: Ref<boolean>
  accept(item: T): Promise<void>
  decline(item: T): Promise<void>
}

/** Call from a component's setup (or an effect scope): it watches the friend flag meanwhile. */
export function useFriendApplyList(): ApplyList<FriendApplyItem> {
  const user = useUserStore()
  const items = ref<FriendApplyItem[]>([])
  const loading = ref(false)

  async function load(clearFlag: boolean) {
    const [err, reply] = await callApi(fetchContactApplyList, {}, { loading })
    if (err) return
    items.value = reply.items ?? []
    if (clearFlag) user.isContactApply = false
  }

  async function settle(request: () => ReturnType<typeof callApi>) {
    const waiting = window.$message?.loading(WAITING_TEXT)
    const [err] = await request()
    if (err) return
    await load(false)
    waiting?.destroy()
  }

  void load(true)
  watch(
    () => user.isContactApply,
    (pending) => pending && void load(false),
  )

  return {
    items,
    loading,
    accept: (item) =>
      settle(() =>
        callApi(
          fetchContactApplyAccept,
          { apply_id: item.id, remark: '' },
          { successText: '已同意' },
        ),
      ),
    decline: (item) =>
      settle(() =>
        callApi(
          fetchContactApplyDecline,
          { apply_id: item.id, remark: '拒绝' },
          { successText: '已拒绝' },
        ),
      ),
  }
}

export function useGroupApplyList(): ApplyList<GroupApplyItem> {
  const user = useUserStore()
  const items = ref<GroupApplyItem[]>([])
  const loading = ref(false)

  async function load() {
    const [err, reply] = await callApi(fetchGroupApplyAll, {}, { loading })
    if (!err) items.value = reply.items ?? []
  }

  user.isGroupApply = false
  void load()

  return {
    items,
    loading,
    async accept(item) {
      const waiting = window.$message?.loading(WAITING_TEXT)
      const [err] = await callApi(
        fetchGroupApplyAgree,
        { apply_id: item.id },
        { successText: '已同意' },
      )
      waiting?.destroy()
      if (!err) await load()
    },
    async decline(item) {
      const [err] = await callApi(
        fetchGroupApplyDecline,
        { apply_id: item.id, remark: '已拒绝' },
        { successText: '已拒绝' },
      )
      if (!err) await load()
    },
  }
}
