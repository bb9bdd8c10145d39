import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { getToken, isLoggedIn, setToken } from './auth-token'
import { PrefixedStorage } from './storage'

beforeEach(() => {
  vi.useFakeTimers()
  localStorage.clear()
})
afterEach(() => vi.useRealTimers())

describe('PrefixedStorage', () => {
  const storage = () => new PrefixedStorage('im', localStorage)

  it('stores {value, expire} under IM_ + the upper-cased key', () => {
    const now = Date.now()
    storage().set('dropsize_right_aside-session', 320)
    storage().set('isNotify', false, null)

    expect(JSON.parse(localStorage.getItem('IM_DROPSIZE_RIGHT_ASIDE-SESSION')!)).toEqual({
      value: 320,
      expire: now + 86400 * 1000,
    })
    expect(JSON.parse(localStorage.getItem('IM_ISNOTIFY')!)).toEqual({ value: false, expire: null })
    expect(storage().get('isNotify', true)).toBe(false)
  })

  it('gives the default for absent and empty entries', () => {
    localStorage.setItem('IM_EMPTY', '')
    expect(storage().get('missing')).toBe('')
    expect(storage().get('empty', 7)).toBe(7)
  })

  it('drops an expired entry when it is read', () => {
    storage().set('k', 'v', 10)
    vi.advanceTimersByTime(9_999)
    expect(storage().get('k')).toBe('v')
    vi.advanceTimersByTime(1)
    expect(storage().get('k', 'gone')).toBe('gone')
    expect(localStorage.getItem('IM_K')).toBeNull()
  })

  it('keeps an unreadable entry, warns and gives the default', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {})
    localStorage.setItem('IM_BROKEN', '{not json')
    expect(storage().get('broken', 'fallback')).toBe('fallback')
    expect(warn).toHaveBeenCalledOnce()
    expect(localStorage.getItem('IM_BROKEN')).toBe('{not json')
  })
})

describe('access token', () => {
  it('a token with a lifetime of 2 s reads as empty 3 s later and its key is gone', () => {
    setToken('abc', 2)
    expect(isLoggedIn()).toBe(true)
    vi.advanceTimersByTime(3000)
    expect(getToken()).toBe('')
    expect(localStorage.getItem('IM_AUTH_TOKEN')).toBeNull()
  })
})
