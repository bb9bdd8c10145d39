// Somebody asked to become a friend or to join one of the user's groups: an in-app notification
// and the dot on the contacts entry of the menu rail. The applicant's words are shown as plain
// text; the notification draws no markup from them.
import { NAvatar } from 'naive-ui'
import { h } from 'vue'
import type { useUserStore } from '@/core/user-store'

export const APPLY_NOTICE_MS = 10_000

export interface InAppNotice {
  title: string
  content: string
  description?: string
  meta?: string
}

export interface ApplicationDeps {
  user: Pick<ReturnType<typeof useUserStore>, 'isContactApply' | 'isGroupApply'>
  notify: (notice: InAppNotice) => void
}

const text = (value: unknown) => (value === undefined || value === null ? '' : String(value))

export function createContactApplyHandler(deps: ApplicationDeps): (payload: unknown) => void {
  return (payload) => {
    const fields = (payload ?? {}) as Record<string, unknown>
    deps.notify({
      title: '好友申请通知',
      content: text(fields.remark),
      description: `申请人: ${text(fields.nickname)}`,
      meta: text(fields.apply_time),
    })
    deps.user.isContactApply = true
  }
}

export function createGroupApplyHandler(deps: ApplicationDeps): () => void {
  return () => {
    deps.notify({ title: '入群申请通知', content: '有新的入群申请，请注意查收' })
    deps.user.isGroupApply = true
  }
}

/** Through the toolkit's notification service; before it is mounted only the dot shows. */
export function showInAppNotice(notice: InAppNotice): void {
  window.$notification?.create({
    ...notice,
    duration: APPLY_NOTICE_MS,
    avatar: () =>
      h(NAvatar, {
        round: true,
        size: 'small',
        src: '/favicon.png',
        style: { background: '#fff' },
      }),
  })
}
