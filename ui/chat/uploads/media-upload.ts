// Media of messages go up through the shared upload and are sent by their absolute address.
import { uploadMediaFile, type MediaUploadOptions } from '@/core/media-upload'
import { fileAddress } from '../model/stored-file'

/** Uploads one file; answers its absolute address, or '' when the upload failed. */
export async function uploadMedia(file: Blob, options: MediaUploadOptions = {}): Promise<string> {
  return fileAddress(await uploadMediaFile(file, options))
}
