// The pinyin order of many names, worked out in a worker so that the page stays responsive.
import { pinyinOrder } from './organize-model'

/**
 * `pinyinOrder(names)`, computed in a worker. Where no worker can start (or it fails) the order is
 * computed here instead: slower, the same result.
 */
export function pinyinOrderOffThread(names: string[]): Promise<Uint32Array> {
  if (typeof Worker === 'undefined') return Promise.resolve(pinyinOrder(names))
  return new Promise((resolve) => {
    const worker = new Worker(new URL('./pinyin-order.worker.ts', import.meta.url), {
      type: 'module',
    })
    const settle = (order: Uint32Array) => {
      worker.terminate()
      resolve(order)
    }
    worker.onmessage = (event: MessageEvent<Uint32Array>) => settle(event.data)
    worker.onerror = () => settle(pinyinOrder(names))
    worker.postMessage(names)
  })
}
