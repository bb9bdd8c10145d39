import { afterEach, beforeEach, expect, it } from 'vitest'
import { installFakeShell, removeFakeShell } from './fake-shell'
import { ensureTray, loadTrayIcon } from './tray'

beforeEach(() => delete window.__quorilImDesktopTrayReady__)
afterEach(removeFakeShell)

it('loads the icon from the first resource file that is an image', async () => {
  const shell = installFakeShell((command, args) => {
    if (command === 'plugin:app|default_window_icon') throw 'not allowed'
    if (command === 'plugin:path|resolve_directory')
      return `/opt/q/resources${args.path ? '/' + String(args.path) : ''}`
    if (command === 'plugin:path|join') return (args.paths as string[]).join('/')
    if (command === 'plugin:image|from_path') {
      if (args.path === '/opt/q/resources/icons/icon.png') return 5
      throw 'not a readable image'
    }
    return null
  })
  expect(await loadTrayIcon()).toBe(5)
  const tried = shell.calls.filter(([c]) => c === 'plugin:image|from_path').map(([, a]) => a.path)
  expect(tried).toEqual([
    '/opt/q/resources/icons/32x32.png',
    '/opt/q/resources/icons/128x128.png',
    '/opt/q/resources/icons/icon.png',
  ])
})

it('fails with the message naming the icons when no route gives one', async () => {
  installFakeShell((command) => {
    if (command === 'plugin:path|resolve_directory') return '/nowhere'
    if (command === 'plugin:path|join') return '/nowhere/x'
    throw 'no'
  })
  await expect(loadTrayIcon()).rejects.toThrow(
    '无法加载托盘图标（请确认 bundle.resources 包含 icons 且存在 PNG/ICO）',
  )
})

it('shares one creation between concurrent callers and retries after a failure', async () => {
  let trays = 0
  let fail = true
  const shell = installFakeShell((command) => {
    if (command === 'plugin:app|default_window_icon') return 3
    if (command === 'plugin:tray|new') {
      trays += 1
      if (fail) throw 'no status notifier host'
      return { rid: 4, id: 'quoril-im-tray' }
    }
    return 1
  })
  await expect(Promise.all([ensureTray(), ensureTray()])).rejects.toBe('no status notifier host')
  expect(trays).toBe(1)
  fail = false
  await Promise.all([ensureTray(), ensureTray()])
  await ensureTray()
  expect(trays).toBe(2)
  const tray = shell.calls.find(([c]) => c === 'plugin:tray|new')?.[1]
  expect(tray).toMatchObject({
    id: 'quoril-im-tray',
    tooltip: 'Quoril IM',
    showMenuOnLeftClick: false,
  })

  // A left click on the icon and the menu's first item show the window and focus it.
  shell.calls.length = 0
  shell.emit('tray-click', { payload: { id: 'quoril-im-tray', button: 'Left' } })
  await new Promise((r) => setTimeout(r))
  shell.emit('menu-item-click', { payload: { id: 'quit_app' } })
  await new Promise((r) => setTimeout(r))
  expect(shell.commands()).toEqual(['plugin:window|show', 'plugin:window|set_focus', 'app_quit'])
})
