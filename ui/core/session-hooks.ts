// Moments of the signed-in session that other folders react to without the foundation knowing
// them: sign-in (a token was just stored), sign-out (before the account is cleared and the page
// reloads) and every opening of the realtime socket.

export type SessionMoment = 'signIn' | 'signOut' | 'socketOpen'

export type SessionHooks = Partial<Record<SessionMoment, () => void | Promise<void>>>

const registered: SessionHooks[] = []

/** Returns the function that removes these hooks again. */
export function registerSessionHooks(hooks: SessionHooks): () => void {
  registered.push(hooks)
  return () => {
    const index = registered.indexOf(hooks)
    if (index >= 0) registered.splice(index, 1)
  }
}

/**
 * Starts every hook of `moment` in registration order and waits for all of them. A hook that
 * fails is logged and stops none of the others: sign-out in particular must always go through.
 */
export async function runSessionHooks(moment: SessionMoment): Promise<void> {
  const runs = [...registered].map(async (hooks) => {
    await hooks[moment]?.()
  })
  for (const result of await Promise.allSettled(runs)) {
    if (result.status === 'rejected') console.error(`session hook ${moment} failed`, result.reason)
  }
}
