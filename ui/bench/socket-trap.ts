// An init script that keeps every socket the page opens in `window.__sockets`, so a benchmark can
// hand frames to the interface from inside the page or drop its connection. It runs in the page,
// so it refers to nothing outside itself.
export function keepSockets(): void {
  const sockets: WebSocket[] = []
  ;(window as unknown as { __sockets: WebSocket[] }).__sockets = sockets
  window.WebSocket = new Proxy(window.WebSocket, {
    construct(target, args: [string]) {
      const socket = Reflect.construct(target, args) as WebSocket
      sockets.push(socket)
      return socket
    },
  })
}
