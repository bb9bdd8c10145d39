import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { SmsLock, smsButtonText } from './sms-lock'

beforeEach(() => {
  localStorage.clear()
  vi.useFakeTimers({ now: new Date('2026-03-01T08:00:00.400Z') })
})
afterEach(() => vi.useRealTimers())

describe('verification-code countdown', () => {
  it('keeps running across a reload and clears its entry when it ends', () => {
    const before = new SmsLock('REGISTER_SMS', 60)
    before.start()
    const stored = localStorage.getItem('SMSLOCK_REGISTER_SMS')
    expect(stored).toBe(String(Math.floor(Date.now() / 1000) + 60))
    expect(before.remaining.value).toBe(60)

    vi.advanceTimersByTime(20_000)
    expect(before.remaining.value).toBe(40)
    // The page goes away: its tick stops, the stored end stays.
    before.stop()
    vi.advanceTimersByTime(5_000)

    const after = new SmsLock('REGISTER_SMS', 60)
    expect(after.remaining.value).toBe(35)
    expect(smsButtonText(after.remaining.value)).toBe('发送验证码(35s)')

    vi.advanceTimersByTime(35_000)
    expect(after.remaining.value).toBe(0)
    expect(smsButtonText(after.remaining.value)).toBe('发送验证码')
    expect(localStorage.getItem('SMSLOCK_REGISTER_SMS')).toBeNull()
  })

  it('ignores a lock that ended while the page was closed, and a damaged entry', () => {
    localStorage.setItem('SMSLOCK_FORGET_PSW_SMS', String(Math.floor(Date.now() / 1000) - 1))
    localStorage.setItem('SMSLOCK_CHANGE_EMAIL_SMS', 'soon')
    expect(new SmsLock('FORGET_PSW_SMS', 120).remaining.value).toBe(0)
    expect(new SmsLock('CHANGE_EMAIL_SMS', 60).remaining.value).toBe(0)
    expect(localStorage.length).toBe(0)
  })

  it('locks are kept apart by name', () => {
    new SmsLock('REGISTER_SMS', 60).start()
    expect(new SmsLock('FORGET_PSW_SMS', 120).remaining.value).toBe(0)
  })
})
