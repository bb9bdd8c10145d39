// How the search plugs into the application: the quick switcher and the message search panel over
// the layout, and the opening of the search for the conversations feature.
import { markRaw } from 'vue'
import type { Feature } from '@/core/feature'
import { searchPort } from '@/chat/model/search-port'
import { useMessageSearchStore } from './messages/message-search-store'
import SearchOverlay from './SearchOverlay.vue'

export const searchFeature: Feature = {
  overlays: [markRaw(SearchOverlay)],
  start: () =>
    searchPort.provide({
      openMessageSearch: (scope) => useMessageSearchStore().openSearch(scope),
    }),
}
