// How conversations plug into the application.
import { emptySection } from '@/core/empty-section'
import type { Feature } from '@/core/feature'
import { useTalkStore } from './talk-store'

export const chatFeature: Feature = {
  routes: [emptySection('/message', { text: '暂无会话' }, 'message')],
  railBadges: [{ link: '/message', shown: () => useTalkStore().talkUnreadNum > 0 }],
}
