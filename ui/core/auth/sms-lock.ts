// Verification-code countdowns. The end of each lock is kept in local storage, so a lock started
// before a reload keeps running after it and the service is not asked for a second code early.
import { onScopeDispose, ref } from 'vue'
import { systemClock, type Clock } from '../api-client'

export const SMS_LOCKS = {
  REGISTER_SMS: 60,
  FORGET_PSW_SMS: 120,
  CHANGE_MOBILE_SMS: 120,
  CHANGE_EMAIL_SMS: 60,
} as const

export type SmsLockName = keyof typeof SMS_LOCKS

export function smsButtonText(remaining: number): string {
  return remaining > 0 ? `发送验证码(${remaining}s)` : '发送验证码'
}

export class SmsLock {
  readonly remaining = ref(0)
  private tick: unknown = undefined

  constructor(
    readonly name: string,
    readonly lockSeconds = 60,
    private readonly store: Storage = window.localStorage,
    private readonly clock: Clock = systemClock,
  ) {
    this.compute()
  }

  get storageKey(): string {
    return `SMSLOCK_${this.name}`
  }

  start(): void {
    this.store.setItem(this.storageKey, String(this.nowSeconds() + this.lockSeconds))
    this.compute()
  }

  compute(): void {
    this.stop()
    const text = this.store.getItem(this.storageKey)
    if (text === null) return
    const end = Number.parseInt(text, 10)
    const left = Number.isFinite(end) ? end - this.nowSeconds() : 0
    if (left <= 0) {
      this.remaining.value = 0
      this.store.removeItem(this.storageKey)
      return
    }
    this.remaining.value = left
    this.tick = this.clock.setTimeout(() => this.compute(), 1000)
  }

  /** Cancels the pending tick; the stored lock stays for the next view that shows it. */
  stop(): void {
    if (this.tick !== undefined) this.clock.clearTimeout(this.tick)
    this.tick = undefined
  }

  private nowSeconds(): number {
    return Math.floor(this.clock.now() / 1000)
  }
}

/** A countdown owned by the calling view: its tick ends with the view. */
export function useSmsLock(name: SmsLockName): SmsLock {
  const lock = new SmsLock(name, SMS_LOCKS[name])
  onScopeDispose(() => lock.stop())
  return lock
}
