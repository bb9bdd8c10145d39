// Hooks that later parts of the client register on start-up, so that core modules need not
// import them. The realtime client registers its disconnect here.

type Disconnect = () => void | Promise<void>

let disconnectSocket: Disconnect = () => {}

export function registerSocketDisconnect(disconnect: Disconnect): void {
  disconnectSocket = disconnect
}

export async function runSocketDisconnect(): Promise<void> {
  await disconnectSocket()
}
