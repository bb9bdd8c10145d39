import { afterEach, describe, expect, it } from 'vitest'
import { detectPlatform, isFrameless } from './platform'

describe('detectPlatform', () => {
  it.each([
    ['MacIntel', 'Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0) AppleWebKit/605.1.15', 'macos'],
    ['', 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7)', 'macos'],
    ['Win32', 'Mozilla/5.0 (Windows NT 10.0; Win64; x64)', 'windows'],
    ['', 'mozilla/5.0 (windows nt 10.0)', 'windows'],
    ['Linux x86_64', 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15', 'linux'],
    ['', '', 'linux'],
  ])('platform %j with agent %j is %s', (platform, agent, expected) => {
    expect(detectPlatform(platform, agent)).toBe(expected)
  })
})

describe('isFrameless', () => {
  afterEach(() => {
    delete window.__QUORIL_DESKTOP__
    delete window.__QUORIL__
  })

  it('is frameless in the shell off macOS, never in a plain browser', () => {
    expect(isFrameless()).toBe(false)
    window.__QUORIL_DESKTOP__ = true
    window.__QUORIL__ = { invoke: async () => null, listen: () => () => {} }
    expect(isFrameless()).toBe(detectPlatform(navigator.platform, navigator.userAgent) !== 'macos')
  })
})
