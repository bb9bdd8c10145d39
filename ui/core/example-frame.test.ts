import { compress } from 'snappyjs'
import { describe, expect, it } from 'vitest'
import { decodeExampleFrame, HEADER_BYTES } from './example-frame'

function frame(payload: unknown, compressed: boolean, command = 3, id = 9007199254740993n) {
  let body = new TextEncoder().encode(JSON.stringify(payload))
  if (compressed) body = compress(body)
  const buffer = new ArrayBuffer(HEADER_BYTES + body.length)
  const view = new DataView(buffer)
  view.setUint32(0, command)
  view.setUint32(4, compressed ? 1 : 0)
  view.setBigInt64(8, id)
  view.setUint32(16, body.length)
  new Uint8Array(buffer, HEADER_BYTES).set(body)
  return buffer
}

describe('decodeExampleFrame', () => {
  const payload = { event: 'im.message', text: '你好'.repeat(50) }

  it.each([false, true])('reads the big-endian header and payload (compressed: %s)', (packed) => {
    expect(decodeExampleFrame(frame(payload, packed))).toEqual({
      command: 3,
      compressed: packed,
      messageId: 9007199254740993n,
      payload,
    })
  })

  it('rejects frames shorter than their header or their declared payload', () => {
    expect(() => decodeExampleFrame(new ArrayBuffer(10))).toThrow(/shorter/)
    const truncated = frame(payload, false).slice(0, HEADER_BYTES + 5)
    expect(() => decodeExampleFrame(truncated)).toThrow(/exceeds/)
  })
})
