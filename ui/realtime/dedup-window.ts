// The socket's memory of recently acknowledged frame ids, so that a frame the service sends again
// reaches its handlers once. Ids are remembered in arrival order: the oldest goes first when the
// window is full, and each is forgotten `ttlMs` after it arrived.
//
// A busy day keeps the window full, so its whole size is allocated once, in flat arrays: the ids'
// text in fixed byte slots, their arrival times, and an open-addressing index (linear probing)
// from an id's hash to its slot. A full window of 10,000 ids takes about half a megabyte this
// way, against about a megabyte as strings in a map, and the page's heap does not grow as it
// fills. An id longer than a slot, or with a character past Latin-1, is kept as a string beside.

const SLOT_BYTES = 32
const LONG = 0xff
const EMPTY = 0

/** FNV-1a over the id's UTF-16 code units. */
function hashOf(id: string): number {
  let hash = 0x811c9dc5
  for (let i = 0; i < id.length; i++) hash = Math.imul(hash ^ id.charCodeAt(i), 0x01000193)
  return hash >>> 0
}

function fitsSlot(id: string): boolean {
  if (id.length > SLOT_BYTES) return false
  for (let i = 0; i < id.length; i++) if (id.charCodeAt(i) > 0xff) return false
  return true
}

export class DedupWindow {
  private readonly bytes: Uint8Array
  /** An inline id's length, or LONG when the id is in `long`. */
  private readonly lengths: Uint8Array
  private readonly hashes: Uint32Array
  private readonly times: Float64Array
  private readonly long = new Map<number, string>()
  /** Slot + 1 per position; EMPTY where no id hashes. */
  private readonly index: Int32Array
  private readonly mask: number
  private next = 0
  private count = 0

  constructor(
    private readonly capacity: number,
    private readonly ttlMs: number,
    private readonly now: () => number,
  ) {
    this.bytes = new Uint8Array(capacity * SLOT_BYTES)
    this.lengths = new Uint8Array(capacity)
    this.hashes = new Uint32Array(capacity)
    this.times = new Float64Array(capacity)
    // At most two thirds full, so a probe for a missing id ends within a few positions.
    let positions = 1
    while (positions < capacity * 1.5) positions *= 2
    this.index = new Int32Array(positions)
    this.mask = positions - 1
  }

  get size(): number {
    return this.count
  }

  /**
   * True when `id` arrived within the window. Otherwise remembers it (pushing out the oldest
   * when full) and answers false.
   */
  seenBefore(id: string): boolean {
    this.purgeStale()
    const hash = hashOf(id)
    for (let at = hash & this.mask; ; at = (at + 1) & this.mask) {
      const entry = this.index[at]!
      if (entry === EMPTY) break
      if (this.hashes[entry - 1] === hash && this.holds(entry - 1, id)) return true
    }
    if (this.count === this.capacity) this.dropOldest()
    this.store(this.next, id, hash)
    this.next = (this.next + 1) % this.capacity
    this.count += 1
    return false
  }

  /** Forgets every id older than the window. */
  purgeStale(): void {
    const now = this.now()
    while (this.count > 0 && now - this.times[this.oldest()]! > this.ttlMs) this.dropOldest()
  }

  private oldest(): number {
    return (this.next - this.count + this.capacity) % this.capacity
  }

  private holds(slot: number, id: string): boolean {
    const length = this.lengths[slot]!
    if (length === LONG) return this.long.get(slot) === id
    if (length !== id.length) return false
    const base = slot * SLOT_BYTES
    for (let i = 0; i < length; i++) if (this.bytes[base + i] !== id.charCodeAt(i)) return false
    return true
  }

  private store(slot: number, id: string, hash: number): void {
    if (fitsSlot(id)) {
      const base = slot * SLOT_BYTES
      for (let i = 0; i < id.length; i++) this.bytes[base + i] = id.charCodeAt(i)
      this.lengths[slot] = id.length
    } else {
      this.long.set(slot, id)
      this.lengths[slot] = LONG
    }
    this.hashes[slot] = hash
    this.times[slot] = this.now()
    let at = hash & this.mask
    while (this.index[at] !== EMPTY) at = (at + 1) & this.mask
    this.index[at] = slot + 1
  }

  private dropOldest(): void {
    const slot = this.oldest()
    if (this.lengths[slot] === LONG) this.long.delete(slot)
    let hole = this.hashes[slot]! & this.mask
    while (this.index[hole] !== slot + 1) hole = (hole + 1) & this.mask
    // Backward-shift deletion: move up every later entry of the run whose home position does
    // not lie between the hole and where it sits, so no probe meets a gap before its id.
    for (let at = (hole + 1) & this.mask; this.index[at] !== EMPTY; at = (at + 1) & this.mask) {
      const home = this.hashes[this.index[at]! - 1]! & this.mask
      if (((at - home) & this.mask) >= ((at - hole) & this.mask)) {
        this.index[hole] = this.index[at]!
        hole = at
      }
    }
    this.index[hole] = EMPTY
    this.count -= 1
  }
}
