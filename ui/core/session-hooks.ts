// Hooks that later parts of the client register on start-up, so that core modules need not
// import them: the realtime client registers its connect and disconnect, the session list its
// reload. Until something registers, each hook does nothing.

type Hook = () => void | Promise<void>

const hooks: Record<'connect' | 'disconnect' | 'reloadSessions', Hook> = {
  connect: () => {},
  disconnect: () => {},
  reloadSessions: () => {},
}

export function registerSocketConnect(connect: Hook): void {
  hooks.connect = connect
}

export function registerSocketDisconnect(disconnect: Hook): void {
  hooks.disconnect = disconnect
}

export function registerSessionListReload(reload: Hook): void {
  hooks.reloadSessions = reload
}

export async function runSocketConnect(): Promise<void> {
  await hooks.connect()
}

export async function runSocketDisconnect(): Promise<void> {
  await hooks.disconnect()
}

export async function runSessionListReload(): Promise<void> {
  await hooks.reloadSessions()
}
