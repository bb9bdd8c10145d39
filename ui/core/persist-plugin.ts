// Keeps a store's whole state in local storage under its id, for stores that opt in with
// `persist: true`. Storage failures (quota, private mode, damaged JSON) never break the store.
import type { PiniaPluginContext } from 'pinia'

declare module 'pinia' {
  // eslint-disable-next-line @typescript-eslint/no-unused-vars
  export interface DefineStoreOptionsBase<S, Store> {
    persist?: boolean
  }
}

export function persistPlugin({ store, options }: PiniaPluginContext): void {
  if (!options.persist) return
  try {
    const text = window.localStorage.getItem(store.$id)
    if (text) {
      const saved: unknown = JSON.parse(text)
      if (saved !== null && typeof saved === 'object') store.$patch(saved)
    }
  } catch {
    // A damaged copy is dropped; the defaults apply.
  }
  store.$subscribe(
    (_mutation, state) => {
      try {
        window.localStorage.setItem(store.$id, JSON.stringify(state))
      } catch {
        // Nothing to do: the in-memory state stays authoritative.
      }
    },
    // Synchronous, so a write is never lost to an immediately following reload (sign-out).
    { detached: true, flush: 'sync' },
  )
}
