// Sorts the directory's nicknames off the main thread: the names come in, their order goes back
// as indexes (the buffer is handed over, not copied).
import { pinyinOrder } from './organize-model'

self.onmessage = (event: MessageEvent<string[]>) => {
  const order = pinyinOrder(event.data)
  self.postMessage(order, { transfer: [order.buffer] })
}
