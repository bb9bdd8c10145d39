// What the browser can tell about a picture or a video before it is sent: a picture's natural
// size, and a video's size, length and a cover picture taken one second in.

export function imageNaturalSize(file: Blob): Promise<{ width: number; height: number }> {
  const url = URL.createObjectURL(file)
  return new Promise((resolve) => {
    const img = new Image()
    const done = (width: number, height: number) => {
      URL.revokeObjectURL(url)
      resolve({ width, height })
    }
    img.onload = () => done(img.naturalWidth, img.naturalHeight)
    // An unreadable picture is still sent; the service then knows no size for it.
    img.onerror = () => done(0, 0)
    img.src = url
  })
}

export interface VideoCover {
  cover: File
  width: number
  height: number
  /** whole seconds */
  duration: number
}

const COVER_AT_SECONDS = 1

/** The frame at one second (or the last one of a shorter video) as a JPEG named image.jpeg. */
export function videoCover(file: Blob): Promise<VideoCover> {
  const url = URL.createObjectURL(file)
  const video = document.createElement('video')
  video.muted = true
  video.preload = 'auto'
  video.playsInline = true
  return new Promise<VideoCover>((resolve, reject) => {
    video.onerror = () => reject(new Error('the video cannot be read'))
    video.onloadedmetadata = () => {
      video.currentTime = Math.min(COVER_AT_SECONDS, video.duration || 0)
    }
    video.onseeked = () => {
      const canvas = document.createElement('canvas')
      canvas.width = video.videoWidth
      canvas.height = video.videoHeight
      canvas.getContext('2d')?.drawImage(video, 0, 0, canvas.width, canvas.height)
      canvas.toBlob(
        (blob) => {
          if (!blob) return reject(new Error('no cover picture'))
          resolve({
            cover: new File([blob], 'image.jpeg', { type: 'image/jpeg' }),
            width: video.videoWidth,
            height: video.videoHeight,
            duration: Math.floor(video.duration || 0),
          })
        },
        'image/jpeg',
        0.9,
      )
    }
    video.src = url
  }).finally(() => {
    video.removeAttribute('src')
    video.load()
    URL.revokeObjectURL(url)
  })
}
