import { describe, expect, it, vi } from 'vitest'
import { registerSessionHooks, runSessionHooks } from './session-hooks'

describe('session hooks', () => {
  it('runs every hook of the moment even when some fail, until it is removed', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {})
    const calls: string[] = []
    const removers = [
      registerSessionHooks({
        signOut: () => {
          throw new Error('socket already gone')
        },
      }),
      registerSessionHooks({ signOut: () => Promise.reject(new Error('late failure')) }),
      registerSessionHooks({
        signIn: () => void calls.push('in'),
        signOut: () => void calls.push('out'),
      }),
    ]

    await expect(runSessionHooks('signOut')).resolves.toBeUndefined()
    expect(calls).toEqual(['out'])
    expect(console.error).toHaveBeenCalledTimes(2)

    removers.forEach((remove) => remove())
    await runSessionHooks('signIn')
    expect(calls).toEqual(['out'])
  })
})
