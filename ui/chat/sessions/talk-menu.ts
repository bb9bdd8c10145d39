// The context menu of a session row: which entries a row offers and what each one does.
import type { DropdownOption } from 'naive-ui'
import { contactPort } from '../model/contact-port'
import type { SessionRecord } from '../model/session-record'
import { TalkMode } from '../model/talk-mode'
import { useTalkStore } from './talk-store'

export function sessionMenuOptions(session: SessionRecord): DropdownOption[] {
  const port = contactPort()
  const friend = session.talk_mode === TalkMode.Single && session.is_robot !== 1
  const group = session.talk_mode === TalkMode.Group
  const options: DropdownOption[] = []
  if (friend && port.showUserInfo) options.push({ key: 'info', label: '好友信息' })
  if (friend && port.changeRemark) options.push({ key: 'remark', label: '修改备注' })
  options.push(
    { key: 'top', label: session.is_top === 1 ? '取消置顶' : '会话置顶' },
    { key: 'disturb', label: session.is_disturb === 1 ? '关闭免打扰' : '开启免打扰' },
    { key: 'divider', type: 'divider' },
  )
  if (friend && port.deleteContact) options.push({ key: 'delete_contact', label: '删除好友' })
  if (group && port.leaveGroup) options.push({ key: 'signout_group', label: '退出群聊' })
  options.push({ key: 'remove', label: '移除会话' })
  return options
}

export function runSessionMenuAction(key: string, session: SessionRecord): void {
  const talk = useTalkStore()
  const port = contactPort()
  const name = session.index_name
  switch (key) {
    case 'info':
      port.showUserInfo?.(session.to_from_id)
      break
    case 'remark':
      port.changeRemark?.({ user_id: session.to_from_id, remark: session.remark }, (remark) =>
        talk.updateItem({ index_name: name, remark }),
      )
      break
    case 'top':
      void talk.toggleTop(name)
      break
    case 'disturb':
      void talk.toggleDisturb(name)
      break
    case 'delete_contact':
      port.deleteContact?.(
        { user_id: session.to_from_id, nickname: session.name, remark: session.remark },
        () => talk.removeItem(name),
      )
      break
    case 'signout_group':
      port.leaveGroup?.({ group_id: session.to_from_id, name: session.name }, () =>
        talk.removeItem(name),
      )
      break
    case 'remove':
      void talk.removeSession(name)
      break
  }
}
