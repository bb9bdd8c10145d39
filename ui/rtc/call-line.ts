// A call notice shown only on this client: the session's preview and, when that conversation
// is open, a line in its history.
import { nowText } from '@/core/time-text'
import { useUserStore } from '@/core/user-store'
import { callPort } from './call-port'

function randomTail(): string {
  return Array.from({ length: 4 }, () => Math.floor(Math.random() * 36).toString(36)).join('')
}

export function addLocalCallLine(indexName: string, text: string, now = Date.now()): void {
  const port = callPort()
  const time = nowText()
  const open = port.openConversation().index_name === indexName
  port.updateSession(indexName, text, time, open)
  if (!open) return
  const user = useUserStore()
  port.addRecord({
    msg_id: `rtc_local_${now}_${randomTail()}`,
    sequence: 0,
    msg_type: 1,
    from_id: user.uid,
    nickname: user.nickname,
    avatar: user.avatar,
    is_revoked: 0,
    send_time: time,
    extra: { content: text },
    quote: {},
    status: 1,
  })
}
