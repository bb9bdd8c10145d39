// Binary frames of the developer socket: a 20-byte big-endian header followed by a JSON payload,
// Snappy-compressed when the header's flag says so.
import { uncompress } from 'snappyjs'

export const HEADER_BYTES = 20

export interface ExampleFrame {
  command: number
  compressed: boolean
  messageId: bigint
  payload: unknown
}

export function decodeExampleFrame(buffer: ArrayBuffer): ExampleFrame {
  if (buffer.byteLength < HEADER_BYTES) {
    throw new Error(`frame of ${buffer.byteLength} bytes is shorter than its header`)
  }
  const view = new DataView(buffer)
  const command = view.getUint32(0)
  const flag = view.getUint32(4)
  const messageId = view.getBigInt64(8)
  const length = view.getUint32(16)
  if (HEADER_BYTES + length > buffer.byteLength) {
    throw new Error(`payload of ${length} bytes exceeds the frame`)
  }
  let body = new Uint8Array(buffer, HEADER_BYTES, length)
  if (flag === 1) body = uncompress(body.slice())
  return {
    command,
    compressed: flag === 1,
    messageId,
    payload: length === 0 ? null : JSON.parse(new TextDecoder().decode(body)),
  }
}
