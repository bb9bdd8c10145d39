// Endpoints of the signed-in user's own account: profile, wallpapers, password, number, e-mail.
// Pictures go up through the shared media upload (core/media-upload).
import type { EmptyReply, EmptyRequest, TokenReply } from '@/core/api'
import { http } from '@/core/http'

export interface UserDetailReply {
  nickname?: string
  mobile?: string
  email?: string
  gender?: number
  motto?: string
  avatar?: string
  /** yyyy-MM-dd; missing or empty when never set. */
  birthday?: string | null
}

export interface DetailUpdateRequest {
  nickname: string
  avatar: string
  motto: string
  gender: number
  /** Omitted: leave as stored; null: clear. */
  birthday?: string | null
}

/** Passwords are the encrypted texts, or false when they could not be encrypted. */
export interface PasswordUpdateRequest {
  old_password: string | false
  new_password: string | false
}

export interface MobileUpdateRequest {
  mobile: string
  sms_code: string
  password: string | false
}

export interface EmailUpdateRequest {
  email: string
  code: string
  password: string | false
}

export interface SendEmailRequest {
  email: string
}

/** The service hands the code back only where it fills codes in (development). */
export interface SendEmailReply {
  code?: string
}

export type SettingUiUpdateRequest = { card_bag_img: string } | { theme_bag_img: string }

export const fetchUserDetail = http.endpoint<EmptyRequest, UserDetailReply>('/api/v1/user/detail')
export const fetchUserDetailUpdate = http.endpoint<DetailUpdateRequest, EmptyReply>(
  '/api/v1/user/detail-update',
)
/** The reply signs this session in again: the change revoked every earlier token. */
export const fetchUserPasswordUpdate = http.endpoint<PasswordUpdateRequest, TokenReply>(
  '/api/v1/user/password-update',
)
export const fetchUserMobileUpdate = http.endpoint<MobileUpdateRequest, EmptyReply>(
  '/api/v1/user/mobile-update',
)
export const fetchUserEmailUpdate = http.endpoint<EmailUpdateRequest, EmptyReply>(
  '/api/v1/user/email-update',
)
export const fetchCommonSendEmail = http.endpoint<SendEmailRequest, SendEmailReply>(
  '/api/v1/common/send-email',
)
export const fetchUserSettingUiUpdate = http.endpoint<SettingUiUpdateRequest, EmptyReply>(
  '/api/v1/user/setting-ui-update',
)
