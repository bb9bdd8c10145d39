// A system emoticon chosen in the panel goes into the composer at the cursor: as its picture when
// the picture service is known, else as its code. Sending turns the picture back into the code.
import type Quill from 'quill'

export function insertSystemEmoticon(editor: Quill, code: string, img: string): void {
  const index = editor.getSelection(true)?.index ?? Math.max(editor.getLength() - 1, 0)
  if (img) {
    editor.insertEmbed(
      index,
      'emoji',
      { alt: code, src: img, width: '24px', height: '24px' },
      'user',
    )
    editor.setSelection(index + 1, 0, 'user')
  } else {
    editor.insertText(index, code, 'user')
    editor.setSelection(index + code.length, 0, 'user')
  }
}
