// Group actions offered outside the group's own pages.
import { callApi } from '@/core/api-call'
import { fetchGroupSecede } from './api'

/** Asks before leaving; the dialog closes only once the service let the user go. */
export function onSignOutGroup(group: { group_id: number; name: string }, done: () => void): void {
  window.$dialog?.warning({
    title: `退出 [${group.name}] 群聊？`,
    content: '退出后不再接收此群的任何消息。',
    positiveText: '确定',
    negativeText: '取消',
    onPositiveClick: async () => {
      const [err] = await callApi(fetchGroupSecede, { group_id: group.group_id })
      if (err) return false
      done()
      return true
    },
  })
}
