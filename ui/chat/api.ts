// Endpoints of sessions, messages and uploads.
import { downloadLink } from '@/core/download-link'
import { http } from '@/core/http'

export const fetchTalkSessionList = http.endpoint('/api/v1/talk/session-list', 'POST')
export const fetchTalkSessionCreate = http.endpoint('/api/v1/talk/session-create', 'POST')
export const fetchTalkSessionDelete = http.endpoint('/api/v1/talk/session-delete', 'POST')
export const fetchTalkSessionTop = http.endpoint('/api/v1/talk/session-top', 'POST')
export const fetchTalkSessionDisturb = http.endpoint('/api/v1/talk/session-disturb', 'POST')
export const fetchTalkSessionClearUnreadNum = http.endpoint(
  '/api/v1/talk/session-clear-unread-num',
  'POST',
)

export const fetchMessageRecords = http.endpoint('/api/v1/message/records', 'POST')
export const fetchMessageRevoke = http.endpoint('/api/v1/message/revoke', 'POST')
export const fetchMessageDelete = http.endpoint('/api/v1/message/delete', 'POST')
export const fetchMessageSend = http.endpoint('/api/v1/message/send')
export const fetchMessageHistoryRecords = http.endpoint('/api/v1/message/history-records', 'POST')
export const fetchMessageForwardRecords = http.endpoint('/api/v1/message/forward-records', 'POST')

export const fetchUploadMediaFile = http.endpoint<FormData>('/api/v1/upload/media-file')
export const fetchUploadInitMultipart = http.endpoint('/api/v1/upload/init-multipart')
export const fetchUploadMultipart = http.endpoint<FormData>('/api/v1/upload/multipart')

export function talkFileDownloadLink(msgId: string, talkMode: number): string {
  return downloadLink('/api/v1/talk/file-download', { msg_id: msgId, talk_mode: talkMode })
}
