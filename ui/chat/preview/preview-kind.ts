// What the in-app viewer can show of a file, by the extension of its name. Everything it shows
// stays inert: pictures, sound and video in their own elements, text as text, PDF drawn on canvas.

export type PreviewKind = 'image' | 'audio' | 'video' | 'text' | 'pdf' | 'none'

const BY_EXTENSION: Record<string, PreviewKind> = {}
const add = (kind: PreviewKind, extensions: string) => {
  for (const extension of extensions.split(' ')) BY_EXTENSION[extension] = kind
}
add('image', 'png jpg jpeg gif webp bmp ico avif')
add('audio', 'mp3 wav ogg oga m4a aac flac opus')
add('video', 'mp4 webm ogv m4v mov')
add(
  'text',
  'txt text log md markdown csv tsv json xml yaml yml toml ini conf cfg env properties ' +
    'c h cc cpp hpp cxx java kt go rs py rb php js mjs cjs ts tsx jsx vue css scss less html htm ' +
    'sh bash zsh bat ps1 sql proto gradle makefile cmake dockerfile gitignore diff patch srt vtt',
)
add('pdf', 'pdf')

export function previewKind(fileName: string): PreviewKind {
  const dot = fileName.lastIndexOf('.')
  const extension = (dot >= 0 ? fileName.slice(dot + 1) : fileName).toLowerCase()
  return BY_EXTENSION[extension] ?? 'none'
}

/** Text larger than this is shown up to it, with a note that the rest needs the download. */
export const TEXT_PREVIEW_LIMIT = 1024 * 1024

/** Text as the viewer shows it: UTF-8, and only the first `limit` bytes of a longer file. */
export function previewText(bytes: ArrayBuffer, limit = TEXT_PREVIEW_LIMIT) {
  const cut = bytes.byteLength > limit
  const text = new TextDecoder('utf-8', { fatal: false }).decode(
    cut ? bytes.slice(0, limit) : bytes,
  )
  return { text, cut }
}
