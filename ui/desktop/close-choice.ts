// The remembered answer of the close dialog, kept in plain local storage.
export const CLOSE_CHOICE_KEY = 'quoril-im-desktop-close-confirm'

export type CloseAction = 'tray' | 'quit'

export function readCloseChoice(storage: Storage = localStorage): CloseAction | undefined {
  try {
    const value = JSON.parse(storage.getItem(CLOSE_CHOICE_KEY) ?? '') as unknown
    const choice = value as { remember?: unknown; action?: unknown } | null
    if (choice?.remember !== true) return undefined
    return choice.action === 'tray' || choice.action === 'quit' ? choice.action : undefined
  } catch {
    return undefined
  }
}

export function rememberCloseChoice(
  action: CloseAction,
  remember: boolean,
  storage: Storage = localStorage,
): void {
  if (remember) storage.setItem(CLOSE_CHOICE_KEY, JSON.stringify({ remember: true, action }))
  else storage.removeItem(CLOSE_CHOICE_KEY)
}
