// How the composer sets up its editor: only its own embeds as formats, Enter to send, the
// @-mention list over the group's members, and pasted or dropped pictures uploaded.
import type { QuillOptions, Range } from 'quill'
import { Delta } from 'quill'
import { safePictureAddress } from './editor-embeds'
import { EDITOR_IMAGE_TYPES } from './editor-media'
import {
  MENTION_SEARCH_CHARS,
  MENTION_SEARCH_MAX,
  renderMentionEntry,
  type MentionEntry,
} from './mention-list'

export const EDITOR_PLACEHOLDER = '按Enter发送 / Shift+Enter 换行'

export interface ComposerEditorHooks {
  /** Enter without modifiers, while no mention list is open */
  send(): void
  mentionEntries(search: string): MentionEntry[]
  pictures(range: Range, files: File[]): void
  /** whether a pasted picture address is one of the service's stored files */
  isStoredFile(address: string): boolean
}

/**
 * Pictures inside pasted markup stay only when they are emoji or stored files of the service:
 * anything else would send the address of somebody else's server (or a huge inline data text).
 */
function pastedPicture(hooks: ComposerEditorHooks) {
  return (node: Node, delta: Delta): Delta => {
    const element = node as HTMLElement
    if (element.classList?.contains('ed-emoji')) return delta
    const src = safePictureAddress(element.getAttribute?.('src'))
    return src && hooks.isStoredFile(src) ? delta : new Delta()
  }
}

export function composerEditorOptions(hooks: ComposerEditorHooks): QuillOptions {
  return {
    placeholder: EDITOR_PLACEHOLDER,
    formats: ['emoji', 'quote', 'mention', 'image'],
    modules: {
      clipboard: { matchers: [['IMG', pastedPicture(hooks)]] },
      keyboard: {
        bindings: {
          send: {
            key: 'Enter',
            shiftKey: false,
            ctrlKey: false,
            metaKey: false,
            altKey: false,
            handler: () => {
              hooks.send()
              return false
            },
          },
        },
      },
      uploader: {
        mimetypes: EDITOR_IMAGE_TYPES,
        handler: (range: Range, files: File[]) => hooks.pictures(range, files),
      },
      mention: {
        mentionDenotationChars: ['@'],
        allowedChars: MENTION_SEARCH_CHARS,
        maxChars: MENTION_SEARCH_MAX,
        positioningStrategy: 'fixed',
        renderItem: renderMentionEntry,
        source: (search: string, render: (items: MentionEntry[], search: string) => void) =>
          render(hooks.mentionEntries(search), search),
        // Only what the message needs; the list item's own bookkeeping stays out of the content.
        onSelect: (item: DOMStringMap, insert: (data: Record<string, unknown>) => void) =>
          insert({ id: item.id, value: item.value, denotationChar: '@' }),
      },
    },
  }
}
