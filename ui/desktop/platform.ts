import { isDesktop } from './bridge'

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

/** The interface draws the title bar wherever the shell runs without the system's (not macOS). */
export function isFrameless(): boolean {
  return isDesktop() && currentPlatform() !== 'macos'
}
