// How calls plug into the application: the socket's call events go onto the event bus, where
// the call store (rtc-store.ts) picks them up.
import { bus } from '@/core/event-bus'
import type { Feature } from '@/core/feature'

export const rtcFeature: Feature = {
  socketEvents: {
    'im.rtc.call': (payload) => bus.emit('rtc:incoming-call', payload),
    'im.rtc.signal': (payload) => bus.emit('rtc:signal', payload),
  },
}
