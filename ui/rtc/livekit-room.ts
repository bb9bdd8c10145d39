// The real media room: the LiveKit client's Room.
import { Room } from 'livekit-client'
import type { CallRoom, RoomOptions } from './call-room'

export function createLiveKitRoom(options: RoomOptions): CallRoom {
  // Room's track types carry overloads and more members than CallRoom names; it offers every
  // operation and event CallRoom lists, which the end-to-end stand-in checks from the other side.
  return new Room(options) as unknown as CallRoom
}
