// Dialogs that any part of the page opens (the user card, the user search, group creation) are
// mounted by the toolkit's modal service, so no view has to host them.
import type { ModalOptions } from 'naive-ui'
import type { VNodeChild } from 'vue'

/** Mounts what `render` draws in a modal; `render` receives the function that removes it. */
export function openModal(
  render: (close: () => void) => VNodeChild,
  options: Omit<ModalOptions, 'render'> = {},
): () => void {
  const modal = window.$modal?.create({
    ...options,
    render: () => render(close),
    onAfterLeave: () => modal?.destroy(),
  })
  // The service keeps its own open state, which the returned handle cannot switch off; a dialog
  // closed from inside is removed outright.
  function close() {
    modal?.destroy()
  }
  return close
}
