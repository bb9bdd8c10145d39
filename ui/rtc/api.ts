// Endpoints of calls: media-server credentials and the call record.
import type { ApiBody, ApiReply } from '@/core/api-types'
import { http } from '@/core/http'

export const fetchRtcToken = http.endpoint<ApiBody, ApiReply>('/api/v1/rtc/token', 'POST')
export const fetchRtcCallRecord = http.endpoint<ApiBody, ApiReply>(
  '/api/v1/rtc/call-record',
  'POST',
)
