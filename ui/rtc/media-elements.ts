// Media elements of a call: remote audio plays through hidden elements on the page body, videos
// go into the call window's containers.
import type { CallTrack } from './call-room'

export const AUDIO_CLASS = 'rtc-audio-el'

/** Attaches the track to a new element in `parent`; a local preview is muted. */
export function attachTrack(track: CallTrack, parent: HTMLElement, local: boolean): void {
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

export function removeAudioElements(): void {
  document.querySelectorAll(`.${AUDIO_CLASS}`).forEach((element) => element.remove())
}

export function emptyContainers(containers: Array<HTMLElement | null | undefined>): void {
  for (const container of containers) container?.replaceChildren()
}
