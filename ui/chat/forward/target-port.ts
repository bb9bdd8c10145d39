// Where the forward picker finds the user's friends and groups. Conversations may not import the
// contacts feature, so the application hands the two loaders over when it starts (features.ts).
// A loader answers null when the request failed (its failure text was shown).
import type { ForwardFriend, ForwardGroup } from './forward-targets'

export interface TargetPort {
  loadFriends(): Promise<ForwardFriend[] | null>
  loadGroups(): Promise<ForwardGroup[] | null>
}

let port: TargetPort = {
  loadFriends: async () => [],
  loadGroups: async () => [],
}

export function provideTargetPort(parts: TargetPort): void {
  port = parts
}

export function targetPort(): TargetPort {
  return port
}
