// The group notice's editor: the one Markdown editor, loaded in a chunk of its own (the notice is
// at hand in every group conversation, the editor only when someone writes one), whose pictures
// go up through the media upload and are kept by their address.
import { defineAsyncComponent } from 'vue'
import { uploadMedia } from '@/core/media-upload'

export const NoticeEditor = defineAsyncComponent(
  () => import('@/core/markdown-editor/MarkdownEditor.vue'),
)

export const uploadNoticeImage = (file: File) => uploadMedia(file, { absolute: true })
