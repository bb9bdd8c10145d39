// Where the forward picker finds the user's friends and groups. Conversations may not import the
// contacts feature, so the application provides the two loaders when it starts (features.ts).
// A loader answers null when the request failed (its failure text was shown).
import { definePort } from '@/core/port'
import type { ForwardFriend, ForwardGroup } from './forward-targets'

export interface TargetPort {
  loadFriends(): Promise<ForwardFriend[] | null>
  loadGroups(): Promise<ForwardGroup[] | null>
}

export const targetPort = definePort<TargetPort>({
  loadFriends: async () => [],
  loadGroups: async () => [],
})
