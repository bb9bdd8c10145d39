// The dialog that asks why an application to join is declined. An empty reason keeps it open and
// sends nothing; after the request it closes whatever the outcome.
import { NInput } from 'naive-ui'
import { h, ref } from 'vue'

export function askDeclineReason(send: (reason: string) => Promise<void>): void {
  const reason = ref('')
  const dialog = window.$dialog?.create({
    title: '拒绝入群申请',
    showIcon: false,
    content: () =>
      h(NInput, {
        value: reason.value,
        placeholder: '请填写拒绝原因',
        autofocus: true,
        'onUpdate:value': (value: string) => (reason.value = value),
      }),
    positiveText: '提交',
    negativeText: '取消',
    onPositiveClick: async () => {
      if (!reason.value) return false
      if (dialog) dialog.loading = true
      await send(reason.value)
      return true
    },
  })
}
