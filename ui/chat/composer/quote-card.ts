// The quote card a message gives when the user answers it: who wrote it and when, and a line of
// its content (or its picture). The card shows texts as text, so escaped contents are decoded.
import { fileAddress } from '@/core/stored-file'
import { decodeEntities } from '../model/entities'
import type { MessageRecord } from '../model/message-record'
import { MsgType } from '../model/message-kinds'
import type { QuoteValue } from './delta-parser'

const DESCRIBE_BY_KIND: Partial<Record<number, string>> = {
  [MsgType.Code]: '[代码消息]',
  [MsgType.Audio]: '[语音文件]',
  [MsgType.Video]: '[视频文件]',
  [MsgType.File]: '[其它文件]',
  [MsgType.Location]: '[位置消息]',
  [MsgType.Card]: '[名片消息]',
  [MsgType.Forward]: '[转发消息]',
  [MsgType.Login]: '[登录消息]',
  [MsgType.Vote]: '[投票消息]',
  [MsgType.Mixed]: '[图文消息]',
}

export function quoteCardOf(record: MessageRecord): QuoteValue {
  const card = {
    id: record.msg_id,
    title: `${record.nickname} ${record.send_time}`,
    describe: '',
    image: '',
  }
  if (record.msg_type === MsgType.Text)
    card.describe = decodeEntities(String(record.extra.content ?? ''))
  else if (record.msg_type === MsgType.Image)
    card.image = fileAddress(String(record.extra.url ?? ''))
  else card.describe = DESCRIBE_BY_KIND[record.msg_type] ?? ''
  return card
}
