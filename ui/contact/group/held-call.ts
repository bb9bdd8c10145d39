// Test support: a mocked API call that answers, or fails, only when the test says so.
import type { Mock } from 'vitest'

export interface HeldCall {
  answer(reply: object): void
  fail(error: Error): void
}

/** Makes every call of `call` wait; the returned handles settle the latest one. */
export function holdCall(call: Mock): HeldCall {
  const held: HeldCall = { answer: () => undefined, fail: () => undefined }
  call.mockImplementation(
    () =>
      new Promise((resolve, reject) => {
        held.answer = resolve
        held.fail = reject
      }),
  )
  return held
}
