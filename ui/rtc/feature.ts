// How calls plug into the application: the socket's call events go onto the event bus, where
// the call store (rtc-store.ts) picks them up while the feature runs.
import { bus } from '@/core/event-bus'
import type { Feature } from '@/core/feature'
import { useRtcStore } from './rtc-store'

export const rtcFeature: Feature = {
  socketEvents: {
    'im.rtc.call': (payload) => bus.emit('rtc:incoming-call', payload),
    'im.rtc.signal': (payload) => bus.emit('rtc:signal', payload),
  },
  start: () => {
    const rtc = useRtcStore()
    rtc.init()
    return () => rtc.dispose()
  },
}
