// Which media room a call joins. Shipped builds always use the LiveKit client. End-to-end test
// builds (built with VITE_RTC_STAND_IN=true) use a stand-in room relayed by the test itself,
// because no media server runs there; the value is replaced at build time, so in any other
// build the stand-in is not even part of the bundle and nothing at run time can select it.
import type { CallRoom, RoomOptions } from './call-room'

export async function createCallRoom(options: RoomOptions): Promise<CallRoom> {
  if (import.meta.env.VITE_RTC_STAND_IN === 'true') {
    const { createStandInRoom } = await import('./stand-in-room')
    return createStandInRoom()
  }
  const { createLiveKitRoom } = await import('./livekit-room')
  return createLiveKitRoom(options)
}
