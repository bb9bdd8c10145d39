// Reading the payloads of the conversation events. A frame that lacks what its handler needs is
// reported on the console and dropped; it must never throw inside the socket's dispatch.

export type Fields = Record<string, unknown>

export function asFields(value: unknown): Fields | undefined {
  return value !== null && typeof value === 'object' && !Array.isArray(value)
    ? (value as Fields)
    : undefined
}

/** A whole number, also when the service sent it as digits. */
export function readInt(value: unknown): number | undefined {
  const n = typeof value === 'string' && value.trim() !== '' ? Number(value) : value
  return typeof n === 'number' && Number.isInteger(n) ? n : undefined
}

export function dropMalformed(event: string, payload: unknown): void {
  console.error(`[${event}] malformed payload dropped`, payload)
}
