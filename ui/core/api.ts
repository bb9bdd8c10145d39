// Endpoints of sign-in, verification codes and the signed-in account.
import { http } from './http'

/** The body of a call that sends no fields. */
export type EmptyRequest = Record<string, never>

/** The reply of a call whose success carries no data. */
export type EmptyReply = Record<string, never>

/** `password` is the encrypted text, or false when it could not be encrypted. */
export interface LoginRequest {
  mobile: string
  password: string | false
  platform: 'web'
}

export interface RegisterRequest extends LoginRequest {
  nickname: string
  sms_code: string
}

export interface ForgetRequest {
  mobile: string
  password: string | false
  sms_code: string
}

export interface SendSmsRequest {
  mobile: string
  channel: string
}

/** The service hands the code back only where no real SMS is sent (development). */
export interface SendSmsReply {
  sms_code?: string | number
}

export interface TokenReply {
  access_token: string
  expires_in: number
}

export interface UserSettingReply {
  user_info: {
    uid: number
    nickname: string
    avatar: string
    gender: number
    motto: string
    mobile?: string
    email?: string
    is_qiye?: boolean
  }
  /** Wallpapers; older services spell the keys in camel case. */
  setting?: Partial<Record<'theme_bag_img' | 'themeBagImg' | 'card_bag_img' | 'cardBagImg', string>>
}

export interface UnreadNumReply {
  num: number
}

/** The stored file's path (/files/media/...), directly or nested under `data`. */
export interface MediaUploadReply {
  src?: string
  data?: { src?: string }
}

export const fetchAuthLogin = http.endpoint<LoginRequest, TokenReply>('/api/v1/auth/login', 'POST')
export const fetchAuthRegister = http.endpoint<RegisterRequest, TokenReply>(
  '/api/v1/auth/register',
  'POST',
)
export const fetchAuthForget = http.endpoint<ForgetRequest, EmptyReply>(
  '/api/v1/auth/forget',
  'POST',
)
export const fetchCommonSendSms = http.endpoint<SendSmsRequest, SendSmsReply>(
  '/api/v1/common/send-sms',
  'POST',
)

export const fetchUserSetting = http.endpoint<EmptyRequest, UserSettingReply>(
  '/api/v1/user/setting',
  'POST',
)
// The application counts belong to the account state: the menu rail shows them from sign-in on.
export const fetchContactApplyUnreadNum = http.endpoint<EmptyRequest, UnreadNumReply>(
  '/api/v1/contact-apply/unread-num',
  'POST',
)
export const fetchGroupApplyUnreadNum = http.endpoint<EmptyRequest, UnreadNumReply>(
  '/api/v1/group-apply/unread-num',
  'POST',
)
// Pictures and small files of every feature: messages, avatars, wallpapers, notices.
export const fetchUploadMediaFile = http.endpoint<FormData, MediaUploadReply>(
  '/api/v1/upload/media-file',
)
