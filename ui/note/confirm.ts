// A yes/no question in the toolkit's dialog, answered as a promise.

export interface ConfirmOptions {
  title: string
  content: string
  positiveText: string
  negativeText: string
  /** warning dialogs show the toolkit's icon; plain ones none */
  plain?: boolean
}

export function confirmDialog(options: ConfirmOptions): Promise<boolean> {
  const dialog = window.$dialog
  if (!dialog) return Promise.resolve(window.confirm(`${options.title}\n${options.content}`))
  return new Promise((resolve) => {
    dialog.warning({
      title: options.title,
      content: options.content,
      positiveText: options.positiveText,
      negativeText: options.negativeText,
      showIcon: !options.plain,
      onPositiveClick: () => resolve(true),
      onNegativeClick: () => resolve(false),
      onClose: () => resolve(false),
      onMaskClick: () => resolve(false),
    })
  })
}

export const confirmNoteDelete = () =>
  confirmDialog({
    title: '删除笔记？',
    content: '笔记删除后30天之内，可在回收站中进行恢复。',
    positiveText: '确定',
    negativeText: '取消',
    plain: true,
  })
