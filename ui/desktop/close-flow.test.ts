import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import type { MessageApi } from 'naive-ui'
import { CLOSE_CHOICE_KEY, readCloseChoice } from './close-choice'
import {
  CLOSE_CONFIRM_EVENT,
  installCloseInterception,
  requestClose,
  resolveCloseChoice,
} from './close-flow'
import { installFakeShell, removeFakeShell, type Answer } from './fake-shell'
import { NO_TRAY_HOST, NO_TRAY_TEXT } from './tray'

const toasts: string[] = []
const TRAY_OK: Answer = (command) => {
  if (command === 'plugin:app|default_window_icon')
    throw 'plugin:app|default_window_icon not allowed'
  if (command === 'plugin:image|from_path') return 7
  if (command === 'plugin:menu|new') return 8
  if (command === 'plugin:tray|new') return { rid: 9, id: 'quoril-im-tray' }
  return null
}

const NO_HOST: Answer = (command, args) => {
  if (command === 'plugin:tray|new') throw `${NO_TRAY_HOST} on this desktop`
  return TRAY_OK(command, args)
}

beforeEach(() => {
  localStorage.clear()
  toasts.length = 0
  delete window.__quorilImDesktopTrayReady__
  window.$message = {
    error: (t: string) => toasts.push(t),
    warning: (t: string) => toasts.push(t),
  } as unknown as MessageApi
})
afterEach(() => {
  removeFakeShell()
  delete window.$message
})

describe('the remembered close choice', () => {
  it.each([
    ['{"remember":true,"action":"tray"}', 'tray'],
    ['{"remember":true,"action":"quit"}', 'quit'],
    ['{"remember":"true","action":"tray"}', undefined],
    ['{"remember":true,"action":"hide"}', undefined],
    ['{"remember":true', undefined],
    ['null', undefined],
  ])('%s counts as %s', (stored, choice) => {
    localStorage.setItem(CLOSE_CHOICE_KEY, stored)
    expect(readCloseChoice()).toBe(choice)
  })
})

describe('the close flow', () => {
  it.each([
    ['nothing valid is remembered', 'garbage', TRAY_OK, true],
    ['no tray host shows icons', null, NO_HOST, false],
    [
      '"tray" is remembered but no tray host shows icons',
      '{"remember":true,"action":"tray"}',
      NO_HOST,
      false,
    ],
  ])('asks with the dialog when %s', async (_, stored, answer, trayOffered) => {
    const shell = installFakeShell(answer)
    if (stored) localStorage.setItem(CLOSE_CHOICE_KEY, stored)
    const asked: unknown[] = []
    const ask = (event: Event) => asked.push((event as CustomEvent).detail)
    document.addEventListener(CLOSE_CONFIRM_EVENT, ask)
    await requestClose()
    document.removeEventListener(CLOSE_CONFIRM_EVENT, ask)
    expect(asked).toEqual([{ trayOffered }])
    expect(shell.commands().filter((c) => c.startsWith('plugin:window|'))).toEqual([])
  })

  it.each([
    ['tray', TRAY_OK, 'plugin:window|hide', []],
    ['quit', TRAY_OK, 'app_quit', []],
    [
      'tray',
      (c: string) => {
        if (c === 'plugin:image|from_path') throw 'not a readable image'
        return TRAY_OK(c, {})
      },
      undefined,
      ['无法创建托盘图标，已取消最小化到托盘。请查看控制台或重新安装后重试。'],
    ],
  ])('remembered %s ends in %s', async (action, answer, last, expectedToasts) => {
    const shell = installFakeShell(answer as Answer)
    localStorage.setItem(CLOSE_CHOICE_KEY, JSON.stringify({ remember: true, action }))
    await requestClose()
    const windowOps = shell
      .commands()
      .filter((c) => c.startsWith('plugin:window|') || c === 'app_quit')
    expect(windowOps).toEqual(last ? [last] : [])
    expect(toasts).toEqual(expectedToasts)
  })

  it('keeps the window when the tray host went away after the dialog offered the tray', async () => {
    const shell = installFakeShell(NO_HOST)
    await resolveCloseChoice({ action: 'tray', remember: false })
    expect(shell.commands().filter((c) => c.startsWith('plugin:window|'))).toEqual([])
    expect(toasts).toEqual([NO_TRAY_TEXT])
  })

  it('stores the dialog answer only with the checkbox', async () => {
    installFakeShell(TRAY_OK)
    await resolveCloseChoice({ action: 'tray', remember: true })
    expect(readCloseChoice()).toBe('tray')
    await resolveCloseChoice({ action: 'tray', remember: false })
    expect(localStorage.getItem(CLOSE_CHOICE_KEY)).toBeNull()
  })

  it('cancels every close request of the window, and its remover works before it is in place', async () => {
    const shell = installFakeShell(TRAY_OK)
    localStorage.setItem(CLOSE_CHOICE_KEY, JSON.stringify({ remember: true, action: 'quit' }))
    const early = installCloseInterception()
    early()
    await Promise.resolve()
    await Promise.resolve()
    expect(shell.listening('close-requested')).toBe(0)

    const remove = installCloseInterception()
    await new Promise((r) => setTimeout(r))
    let prevented = false
    shell.emit('close-requested', { preventDefault: () => (prevented = true) })
    await new Promise((r) => setTimeout(r))
    expect(prevented).toBe(true)
    expect(shell.commands()).toContain('app_quit')
    remove()
    expect(shell.listening('close-requested')).toBe(0)
  })
})
