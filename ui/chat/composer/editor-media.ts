// Pictures into the editor (chosen, pasted or dropped) and videos out as messages: uploaded with
// the media upload first; a failed picture upload shows its text and inserts nothing, a failed
// video upload sends nothing.
import Quill, { Delta, type Range } from 'quill'
import { uploadMedia } from '@/core/media-upload'
import { imageNaturalSize, videoCover } from '../uploads/media-probe'
import type { ComposedRequest } from './send-requests'

/** Pasted or dropped files of these kinds go into the editor as pictures. */
export const EDITOR_IMAGE_TYPES = [
  'image/webp',
  'image/gif',
  'image/png',
  'image/jpg',
  'image/jpeg',
]

async function uploadPicture(file: File): Promise<string> {
  const { width, height } = await imageNaturalSize(file)
  return uploadMedia(file, { fields: { width, height }, absolute: true })
}

/** A chosen picture at the cursor (an empty editor's only line gives way to it). */
export async function insertPicture(editor: Quill, file: File): Promise<void> {
  const address = await uploadPicture(file)
  if (!address) return
  const index = editor.getSelection(true)?.index ?? editor.getLength() - 1
  editor.insertEmbed(index, 'image', address, 'user')
  editor.setSelection(index + 1, 0, 'user')
}

/** Pasted or dropped pictures replace the selection, in order, once all are stored. */
export async function replaceWithPictures(editor: Quill, range: Range, files: File[]) {
  const addresses = (await Promise.all(files.map(uploadPicture))).filter(Boolean)
  if (addresses.length === 0) return
  const change = addresses.reduce(
    (delta, image) => delta.insert({ image }),
    new Delta().retain(range.index).delete(range.length),
  )
  editor.updateContents(change, 'user')
  editor.setSelection(range.index + addresses.length, 0, 'user')
}

/** The video message for a chosen video file, or null when a step failed. */
export async function videoRequest(file: File): Promise<ComposedRequest | null> {
  const probe = await videoCover(file).catch((error: unknown) => {
    console.error('[composer] no cover picture for the video:', error)
    return null
  })
  if (!probe) return null
  const size = { width: probe.width, height: probe.height }
  const cover = await uploadMedia(probe.cover, { fields: size, error: false, absolute: true })
  if (!cover) return null
  const url = await uploadMedia(file, { error: false, absolute: true })
  if (!url) return null
  return { type: 'video', body: { url, cover, duration: probe.duration, size: file.size } }
}
