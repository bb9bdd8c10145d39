// The profile form: what the view holds, what it takes from the service and what it sends.
import type { DetailUpdateRequest, UserDetailReply } from './api'

export const NICKNAME_MAX = 20
export const MOTTO_MAX = 500

export interface ProfileForm {
  avatar: string
  nickname: string
  mobile: string
  email: string
  gender: number
  motto: string
  /** yyyy-MM-dd; undefined until the service or the user sets one, null once cleared. */
  birthday: string | null | undefined
}

export function emptyProfile(): ProfileForm {
  return {
    avatar: '',
    nickname: '',
    mobile: '',
    email: '',
    gender: 0,
    motto: '',
    birthday: undefined,
  }
}

export function profileFromDetail(reply: UserDetailReply): ProfileForm {
  const text = (value: unknown) => (typeof value === 'string' ? value : '')
  return {
    avatar: text(reply.avatar),
    nickname: text(reply.nickname),
    mobile: text(reply.mobile),
    email: text(reply.email),
    gender: typeof reply.gender === 'number' ? reply.gender : 0,
    motto: text(reply.motto),
    birthday: text(reply.birthday) !== '' ? text(reply.birthday) : undefined,
  }
}

/** The request that saves the form, or the warning that stops it. */
export function profileUpdate(form: ProfileForm): DetailUpdateRequest | { warning: string } {
  const nickname = form.nickname.trim()
  if (nickname === '') return { warning: '昵称不能为空' }
  if ([...form.motto].length > MOTTO_MAX) return { warning: '个性签名文字长度不能超过500' }
  const request: DetailUpdateRequest = {
    nickname,
    avatar: form.avatar,
    motto: form.motto,
    gender: form.gender,
  }
  // Never set and never touched: the service keeps what it has (nothing).
  if (form.birthday !== undefined) request.birthday = form.birthday
  return request
}
