// Friend actions offered wherever a friend is shown (friend list, session list, user card).
import { NInput } from 'naive-ui'
import { h, ref } from 'vue'
import { callApi } from '@/core/api-call'
import { fetchContactDelete, fetchContactEditRemark } from './api'

/** Published after a remark was changed on the user card, with `user_id` and `remark`. */
export const REMARK_EVENT = 'contact:update-remark'

export interface ContactRef {
  user_id: number
  nickname: string
  remark: string
}

/** Asks before ending a friendship; the dialog stays open when the service refuses. */
export function onDeleteContact(contact: ContactRef, done: () => void): void {
  const shownName = contact.remark || contact.nickname
  window.$dialog?.create({
    title: '删除好友',
    showIcon: false,
    content: () =>
      h('span', [
        '你要删除与【',
        h('span', { style: 'color: #ff5722' }, shownName),
        '】好友的关系？请注意，删除操作将永久切断与该联系人的消息往来，您将不再接收任何来自他(她)们的信息。',
      ]),
    positiveText: '确定',
    negativeText: '取消',
    onPositiveClick: async () => {
      const [err] = await callApi(
        fetchContactDelete,
        { user_id: contact.user_id },
        { successText: '删除联系人成功' },
      )
      if (err) return false
      done()
      return true
    },
  })
}

/** The remark dialog; an empty remark clears it. `done` receives the saved remark. */
export function onChangeContactRemark(
  contact: Pick<ContactRef, 'user_id' | 'remark'>,
  done: (change: { user_id: number; remark: string }) => void,
): void {
  const remark = ref(contact.remark)
  window.$dialog?.create({
    title: '修改备注',
    showIcon: false,
    content: () =>
      h(NInput, {
        value: remark.value,
        placeholder: '请输入备注信息',
        autofocus: true,
        'onUpdate:value': (value: string) => (remark.value = value),
      }),
    positiveText: '修改备注',
    negativeText: '取消',
    onPositiveClick: async () => {
      const change = { user_id: contact.user_id, remark: remark.value }
      const [err] = await callApi(fetchContactEditRemark, change, { successText: '备注修改成功' })
      if (err) return false
      done(change)
      return true
    },
  })
}
