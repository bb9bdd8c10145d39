// Where the quick switcher finds friends, groups and colleagues. The search may not import the
// contacts feature, so the application provides the loader when it starts (features.ts).
import { definePort } from '@/core/port'
import type { Directory } from './switcher/switch-entries'

export interface DirectoryPort {
  /** Each list empty when its request failed: the switcher still offers the rest. */
  loadDirectory(): Promise<Directory>
}

export const directoryPort = definePort<DirectoryPort>({
  loadDirectory: async () => ({ friends: [], groups: [], colleagues: [] }),
})
