// A stand-in for the shell's bridge in unit tests: records every command and answers through
// the given handler; events are raised with `emit`.
import { vi } from 'vitest'

export type Answer = (command: string, args: Record<string, unknown>) => unknown

export function installFakeShell(answer: Answer = () => null) {
  const calls: Array<[string, Record<string, unknown>]> = []
  const listeners = new Map<string, Array<(e: unknown) => void>>()
  window.__QUORIL_DESKTOP__ = true
  window.__QUORIL__ = {
    invoke: vi.fn(async (command: string, args: Record<string, unknown> = {}) => {
      calls.push([command, args])
      return answer(command, args)
    }),
    listen: async (event: string, callback: (e: unknown) => void) => {
      listeners.set(event, [...(listeners.get(event) ?? []), callback])
      return () =>
        listeners.set(
          event,
          (listeners.get(event) ?? []).filter((c) => c !== callback),
        )
    },
  }
  return {
    calls,
    commands: () => calls.map(([command]) => command),
    emit: (event: string, e: unknown) => (listeners.get(event) ?? []).forEach((cb) => cb(e)),
    listening: (event: string) => (listeners.get(event) ?? []).length,
  }
}

export function removeFakeShell() {
  delete window.__QUORIL_DESKTOP__
  delete window.__QUORIL__
}
