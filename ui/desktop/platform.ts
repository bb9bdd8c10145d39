import { invoke, isDesktop } from './bridge'

export type Platform = 'macos' | 'windows' | 'linux'

export function detectPlatform(platform: string, userAgent: string): Platform {
  if (/mac/i.test(platform) || /macintosh|mac os x/i.test(userAgent)) return 'macos'
  if (/win/i.test(platform) || /windows/i.test(userAgent)) return 'windows'
  return 'linux'
}

let cached: Platform | undefined

/** Outside the shell the platform does not matter and is taken as linux. */
export function currentPlatform(): Platform {
  cached ??= isDesktop() ? detectPlatform(navigator.platform, navigator.userAgent) : 'linux'
  return cached
}

/**
 * Whether the interface must draw the window's title bar. The window itself is the authority:
 * the shell keeps the system frame wherever the interface has no title bar of its own.
 */
export async function isFrameless(): Promise<boolean> {
  if (!isDesktop()) return false
  try {
    return !(await invoke<boolean>('plugin:window|is_decorated'))
  } catch {
    return false
  }
}
