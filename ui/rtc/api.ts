// Endpoints of calls: media-server credentials and the call record.
import { http } from '@/core/http'

export const fetchRtcToken = http.endpoint('/api/v1/rtc/token', 'POST')
export const fetchRtcCallRecord = http.endpoint('/api/v1/rtc/call-record', 'POST')
