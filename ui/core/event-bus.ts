// Process-wide publish/subscribe for views that must not import each other.

export type BusHandler = (payload?: unknown) => void

export class EventBus {
  private readonly channels = new Map<string, BusHandler[]>()

  subscribe(name: string, handler?: BusHandler): void {
    const channel = this.channels.get(name) ?? []
    this.channels.set(name, channel)
    if (handler) channel.push(handler)
  }

  unsubscribe(name: string, handler: BusHandler): void {
    const channel = this.channels.get(name)
    if (!channel) return
    const index = channel.indexOf(handler)
    if (index >= 0) channel.splice(index, 1)
  }

  emit(name: string, payload?: unknown): void {
    // A copy, so that a subscriber removing itself does not make the next one skipped.
    for (const handler of [...(this.channels.get(name) ?? [])]) handler(payload)
  }
}

export const bus = new EventBus()
