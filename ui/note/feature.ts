// How the notes library plugs into the application.
import { emptySection } from '@/core/empty-section'
import type { Feature } from '@/core/feature'

export const noteFeature: Feature = {
  routes: [emptySection('/note', { title: '笔记', text: '暂无笔记' }, 'note')],
}
