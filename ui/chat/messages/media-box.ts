// Box sizes of pictures and video covers, taken from the natural size their stored address
// carries, so that a row keeps its height before the picture has loaded.
import { imageSizeFromUrl } from '../model/message-body'

export interface BoxSize {
  width: number
  height: number
}

/** Pictures up to `limit` wide keep their size; wider ones are scaled down to it. */
export function pictureBox(url: string, limit = 250): BoxSize | undefined {
  const { width, height } = imageSizeFromUrl(url)
  if (!width || !height) return undefined
  if (width < limit) return { width, height }
  return { width: limit, height: Math.round((height * limit) / width) }
}

const COVER_MAX_HEIGHT = 300
const COVER_WIDTH = 100

/** A cover taller than 300 px is 300 high; a narrow one keeps its size; others are 100 wide. */
export function coverBox(url: string): BoxSize | undefined {
  const { width, height } = imageSizeFromUrl(url)
  if (!width || !height) return undefined
  if (height > COVER_MAX_HEIGHT) {
    return { width: Math.round((width * COVER_MAX_HEIGHT) / height), height: COVER_MAX_HEIGHT }
  }
  if (width < COVER_WIDTH) return { width, height }
  return { width: COVER_WIDTH, height: Math.round((height * COVER_WIDTH) / width) }
}

export function boxStyle(box: BoxSize | undefined): Record<string, string> {
  return box ? { width: `${box.width}px`, height: `${box.height}px` } : {}
}
