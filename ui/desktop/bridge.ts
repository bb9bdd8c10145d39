// The only door to the desktop shell. In a plain browser `isDesktop()` is false and nothing here
// may be called; every desktop-only feature checks it first.

export type Unlisten = () => void

interface ShellBridge {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>
  listen(event: string, callback: (payload: unknown) => void): Unlisten | Promise<Unlisten>
}

declare global {
  interface Window {
    __QUORIL_DESKTOP__?: boolean
    __QUORIL__?: ShellBridge
  }
}

export function isDesktop(): boolean {
  return window.__QUORIL_DESKTOP__ === true && window.__QUORIL__ !== undefined
}

function shell(): ShellBridge {
  if (!isDesktop() || !window.__QUORIL__) throw new Error('桌面端功能不可用')
  return window.__QUORIL__
}

export async function invoke<T>(command: string, args?: Record<string, unknown>): Promise<T> {
  return (await shell().invoke(command, args)) as T
}

export async function listen<T>(event: string, callback: (payload: T) => void): Promise<Unlisten> {
  return await shell().listen(event, (payload) => callback(payload as T))
}

export function appVersion(): Promise<string> {
  return invoke<string>('plugin:app|version')
}
