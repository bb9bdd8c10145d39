// Expiring local-storage entries under "IM_<KEY>". Every value is wrapped as {value, expire} so
// that lifetimes survive restarts and an outdated entry disappears the first time it is read.

export const DEFAULT_LIFETIME_SECONDS = 86400

interface Entry {
  value: unknown
  expire: number | null
}

export class PrefixedStorage {
  constructor(
    private readonly prefix: string,
    private readonly store: Storage,
    private readonly now: () => number = () => Date.now(),
  ) {}

  storedKey(key: string): string {
    return `${this.prefix}_${key}`.toUpperCase()
  }

  get<T = string>(key: string, fallback: T = '' as T): T {
    const name = this.storedKey(key)
    const text = this.store.getItem(name)
    if (text === null || text === '') return fallback
    let entry: Entry
    try {
      entry = JSON.parse(text) as Entry
    } catch {
      console.warn(`[storage] unreadable entry ${name}; using its default`)
      return fallback
    }
    if (entry === null || typeof entry !== 'object' || !('value' in entry)) {
      console.warn(`[storage] unexpected entry shape ${name}; using its default`)
      return fallback
    }
    if (typeof entry.expire === 'number' && entry.expire <= this.now()) {
      this.store.removeItem(name)
      return fallback
    }
    return entry.value as T
  }

  /** `lifetime` in seconds; null stores the value without expiry. */
  set(key: string, value: unknown, lifetime: number | null = DEFAULT_LIFETIME_SECONDS): void {
    const entry: Entry = {
      value,
      expire: lifetime === null ? null : this.now() + lifetime * 1000,
    }
    this.store.setItem(this.storedKey(key), JSON.stringify(entry))
  }

  remove(key: string): void {
    this.store.removeItem(this.storedKey(key))
  }
}

export const storage = new PrefixedStorage('im', window.localStorage)
