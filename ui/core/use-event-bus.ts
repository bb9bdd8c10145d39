import { onMounted, onUnmounted } from 'vue'
import { bus, type BusHandler } from './event-bus'

export interface BusSubscription {
  name: string
  event: BusHandler
}

/** Subscribes for the lifetime of the calling component. */
export function useEventBus(subscriptions: BusSubscription[] = []) {
  onMounted(() => subscriptions.forEach(({ name, event }) => bus.subscribe(name, event)))
  onUnmounted(() => subscriptions.forEach(({ name, event }) => bus.unsubscribe(name, event)))
  return { emit: (name: string, payload?: unknown) => bus.emit(name, payload) }
}
