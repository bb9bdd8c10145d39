// The tray icon with its two-item menu. Every caller shares one creation through a global slot,
// so start-up and a quick "tray" choice never make two icons.
import { invoke, listen } from './bridge'
import { appQuit, showAndFocus } from './window-ops'

export const TRAY_ID = 'quoril-im-tray'
const SLOT = '__quorilImDesktopTrayReady__'

declare global {
  interface Window {
    [SLOT]?: Promise<void>
  }
}

const MENU: Array<{ id: string; text: string; run: () => Promise<void> }> = [
  { id: 'show_main', text: '打开主界面', run: showAndFocus },
  { id: 'quit_app', text: '退出', run: appQuit },
]

const ICON_FILES = ['32x32.png', '128x128.png', 'icon.png', 'icon.ico']

async function tryImage(path: () => Promise<string>): Promise<number | undefined> {
  try {
    return await invoke<number>('plugin:image|from_path', { path: await path() })
  } catch {
    return undefined
  }
}

/** The tray icon image: the default window icon, else an icon file among the resources. */
export async function loadTrayIcon(): Promise<number> {
  try {
    const icon = await invoke<number | null>('plugin:app|default_window_icon')
    if (typeof icon === 'number') return icon
  } catch {
    // Refused to the page by its access rights: the resource files follow.
  }
  for (const name of ICON_FILES) {
    const rid = await tryImage(() =>
      invoke<string>('plugin:path|resolve_directory', {
        directory: 'Resource',
        path: `icons/${name}`,
      }),
    )
    if (rid !== undefined) return rid
  }
  for (const name of ICON_FILES) {
    const rid = await tryImage(async () => {
      const dir = await invoke<string>('plugin:path|resolve_directory', { directory: 'Resource' })
      return invoke<string>('plugin:path|join', { paths: [dir, 'icons', name] })
    })
    if (rid !== undefined) return rid
  }
  throw new Error('无法加载托盘图标（请确认 bundle.resources 包含 icons 且存在 PNG/ICO）')
}

async function createTray(): Promise<void> {
  const icon = await loadTrayIcon()
  const menu = await invoke<number>('plugin:menu|new', {
    items: MENU.map(({ id, text }) => ({ id, text })),
  })
  await invoke('plugin:tray|new', {
    id: TRAY_ID,
    icon,
    menu,
    tooltip: 'Quoril IM',
    showMenuOnLeftClick: false,
  })
  await listen<{ payload: { id: string } }>('menu-item-click', (e) => {
    void MENU.find((item) => item.id === e.payload?.id)?.run()
  })
  await listen<{ payload: { id: string; button: string } }>('tray-click', (e) => {
    if (e.payload?.id === TRAY_ID && e.payload.button === 'Left') void showAndFocus()
  })
}

/** The shell's answer when the desktop shows no tray icons at all (no status-notifier host). */
export const NO_TRAY_HOST = 'no status notifier host'

/** Why the close dialog offers no "最小化到系统托盘" then. */
export const NO_TRAY_TEXT = '未检测到系统托盘，无法最小化到托盘'

export const isNoTrayHost = (error: unknown) =>
  String(error instanceof Error ? error.message : error).includes(NO_TRAY_HOST)

export async function ensureTray(): Promise<void> {
  const pending = window[SLOT]
  if (pending) return pending
  const creation = createTray()
  window[SLOT] = creation
  try {
    await creation
  } catch (error) {
    if (window[SLOT] === creation) delete window[SLOT]
    throw error
  }
}

/**
 * Whether closing to the tray can work here: the tray icon exists or can be made now, so a panel
 * started after the application counts. Any other failure still offers the tray, whose choice
 * then says what went wrong.
 */
export async function canUseTray(): Promise<boolean> {
  try {
    await ensureTray()
    return true
  } catch (error) {
    return !isNoTrayHost(error)
  }
}
