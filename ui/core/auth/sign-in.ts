// The common end of sign-in and registration: keep the token, tell whoever registered for sign-in
// (the socket comes up), load the account and enter the application.
import type { Router } from 'vue-router'
import type { TokenReply } from '../api'
import { setToken } from '../auth-token'
import { toastSuccess } from '../global-services'
import { runSessionHooks } from '../session-hooks'
import { DEFAULT_LIFETIME_SECONDS } from '../storage'
import { useUserStore } from '../user-store'

/** The reply's token, or a failure the task wrapper shows when the service sent none. */
export function tokenOf(reply: TokenReply): TokenReply {
  if (typeof reply?.access_token !== 'string' || reply.access_token === '') {
    throw new Error('服务未返回登录凭证，请重试')
  }
  return reply
}

export function enterApplication(
  reply: TokenReply,
  successText: string,
  target: string,
  router: Router,
): void {
  const lifetime =
    typeof reply.expires_in === 'number' && reply.expires_in > 0
      ? reply.expires_in
      : DEFAULT_LIFETIME_SECONDS
  setToken(reply.access_token, lifetime)
  void runSessionHooks('signIn')
  toastSuccess(successText)
  useUserStore().loadSetting()
  void router.push(target)
}
