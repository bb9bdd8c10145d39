// An init script that keeps the sockets the page opens in `window.__sockets` (the newest last),
// so a benchmark can hand frames to the interface from inside the page or drop its connection.
// Closed ones are let go when the next one opens: a long benchmark that reconnects all day must
// not hold every connection it ever had. It runs in the page, so it refers to nothing outside
// itself.
export function keepSockets(): void {
  const sockets: WebSocket[] = []
  ;(window as unknown as { __sockets: WebSocket[] }).__sockets = sockets
  window.WebSocket = new Proxy(window.WebSocket, {
    construct(target, args: [string]) {
      const socket = Reflect.construct(target, args) as WebSocket
      const open = sockets.filter((kept) => kept.readyState !== WebSocket.CLOSED)
      sockets.splice(0, sockets.length, ...open, socket)
      return socket
    },
  })
}
