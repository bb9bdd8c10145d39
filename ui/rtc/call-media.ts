// The media of a call on the page: remote audio plays through hidden elements on the page body,
// videos go into the call window's containers, and into the new ones whenever the window is
// minimised or restored. Leaving the room turns the local devices off and stops their tracks
// first, so that the camera's light goes out even when the media server is gone.
import type { CallRoom, CallTrack } from './call-room'

/** Where the call window draws videos. */
export interface MediaContainers {
  local: HTMLElement | null
  remote: HTMLElement | null
  /** Every video container of the window and of the floating window. */
  all: Array<HTMLElement | null>
}

const AUDIO_CLASS = 'rtc-audio-el'

/** Attaches the track to a new element in `parent`; a local preview is muted. */
function attachTrack(track: CallTrack, parent: HTMLElement, local: boolean): void {
  const audio = track.kind === 'audio'
  const element = document.createElement(audio ? 'audio' : 'video')
  element.autoplay = true
  element.setAttribute('playsinline', '')
  element.setAttribute('webkit-playsinline', '')
  if (local) element.muted = true
  if (audio) element.classList.add(AUDIO_CLASS)
  else element.classList.add('rtc-video-el', ...(local ? ['rtc-local-preview'] : []))
  track.attach(element)
  parent.appendChild(element)
  element
    .play()
    ?.catch((error: unknown) => console.info('[RTC] media element play skipped:', error))
}

export function emptyContainers(containers: MediaContainers): void {
  for (const container of containers.all) container?.replaceChildren()
}

/** Empties the containers and removes the remote audio from the page. */
export function clearMedia(containers: MediaContainers): void {
  document.querySelectorAll(`.${AUDIO_CLASS}`).forEach((element) => element.remove())
  emptyContainers(containers)
}

/** The local camera's preview, in place of what the local container showed. */
export function showLocalVideo(track: CallTrack | undefined, containers: MediaContainers): void {
  const local = containers.local
  if (track?.kind !== 'video' || !local) return
  local.replaceChildren()
  attachTrack(track, local, true)
}

/** A remote participant's track: a video into the remote container, audio onto the page. */
export function playRemote(track: CallTrack, containers: MediaContainers): void {
  const parent = track.kind === 'video' ? containers.remote : document.body
  if (parent) attachTrack(track, parent, false)
}

/** Every track of the room into the containers now on screen. */
export function reattachMedia(room: CallRoom | undefined, containers: MediaContainers): void {
  clearMedia(containers)
  if (!room) return
  const local = containers.local
  for (const publication of room.localParticipant.trackPublications.values()) {
    if (publication.track?.kind === 'video' && local) attachTrack(publication.track, local, true)
  }
  for (const participant of room.remoteParticipants.values()) {
    for (const publication of participant.trackPublications.values()) {
      if (publication.track) playRemote(publication.track, containers)
    }
  }
}

/** Microphone and camera off, local tracks stopped and unpublished, then disconnected; no step fails. */
export async function leaveRoom(room: CallRoom): Promise<void> {
  const local = room.localParticipant
  const quietly = (step: () => Promise<unknown> | unknown) => {
    try {
      return Promise.resolve(step()).catch(() => {})
    } catch {
      return Promise.resolve()
    }
  }
  await quietly(() => local.setMicrophoneEnabled(false))
  await quietly(() => local.setCameraEnabled(false))
  for (const publication of [...local.trackPublications.values()]) {
    const track = publication.track
    if (!track) continue
    await quietly(() => track.stop?.())
    await quietly(() => local.unpublishTrack(track))
  }
  await quietly(() => room.disconnect())
}
