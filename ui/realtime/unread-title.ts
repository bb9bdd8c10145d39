// The window title tells how many messages wait unread, so a glance at the taskbar or the tab is
// enough. The title the page had at start comes back once everything is read.
import { watch } from 'vue'

export function unreadTitle(count: number): string {
  return `您有新的消息未读(${count})`
}

/** Follows `count` (read reactively) until the returned function is called. */
export function startUnreadTitle(count: () => number, doc: Document = document): () => void {
  const original = doc.title
  const stop = watch(count, (n) => (doc.title = n > 0 ? unreadTitle(n) : original), {
    immediate: true,
  })
  return () => {
    stop()
    doc.title = original
  }
}
