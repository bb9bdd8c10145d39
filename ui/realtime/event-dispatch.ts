// Hands each socket event to every function subscribed to its name, in subscription order.
import type { SocketEventHandler } from '@/core/feature'

export class EventDispatch {
  private readonly subscribers = new Map<string, SocketEventHandler[]>()

  /** Returns the function that ends this subscription. */
  subscribe(event: string, handler: SocketEventHandler): () => void {
    const list = this.subscribers.get(event) ?? []
    this.subscribers.set(event, [...list, handler])
    return () => {
      const current = this.subscribers.get(event) ?? []
      const index = current.indexOf(handler)
      if (index < 0) return
      // Replaced rather than edited, so a dispatch in progress keeps its own list.
      this.subscribers.set(
        event,
        current.filter((_, i) => i !== index),
      )
    }
  }

  /**
   * Calls every subscriber of `event`; one that throws is logged and the others still run.
   * False when nobody subscribed.
   */
  dispatch(event: string, payload: unknown, raw: string): boolean {
    const list = this.subscribers.get(event) ?? []
    for (const handler of list) {
      try {
        handler(payload, raw)
      } catch (error) {
        console.error(`WsSocket subscriber of [${event}] failed`, error)
      }
    }
    return list.length > 0
  }
}
