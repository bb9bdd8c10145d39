import { describe, expect, it } from 'vitest'
import { DedupWindow } from './dedup-window'

/** The rule written plainly: ids in arrival order, the oldest out first, each for `ttl` ms. */
class PlainWindow {
  private readonly ids: { id: string; at: number }[] = []
  constructor(
    private readonly capacity: number,
    private readonly ttl: number,
    private readonly now: () => number,
  ) {}
  seenBefore(id: string): boolean {
    while (this.ids.length > 0 && this.now() - this.ids[0]!.at > this.ttl) this.ids.shift()
    if (this.ids.some((entry) => entry.id === id)) return true
    this.ids.push({ id, at: this.now() })
    if (this.ids.length > this.capacity) this.ids.shift()
    return false
  }
  get size() {
    return this.ids.length
  }
}

/** A small deterministic generator, so a failing sequence can be replayed. */
function random(seed: number) {
  return () => {
    seed = (Math.imul(seed, 1103515245) + 12345) >>> 0
    return seed / 2 ** 32
  }
}

describe('DedupWindow', () => {
  it('answers as the plain rule does over long mixed sequences', () => {
    // Few distinct ids against a small window: collisions in the index, evictions from the
    // middle of probe runs, repeats inside and past the window. Long ids and ones past Latin-1
    // take the path beside the byte slots.
    const shapes = [
      (n: number) => `${n}`,
      (n: number) => n.toString(16).padStart(32, '0'),
      (n: number) => `a-much-longer-id-than-a-slot-holds-${n}`,
      (n: number) => `消息-${n}`,
    ]
    for (const capacity of [1, 7, 64]) {
      let clock = 0
      const next = random(capacity)
      const window = new DedupWindow(capacity, 50, () => clock)
      const plain = new PlainWindow(capacity, 50, () => clock)
      for (let step = 0; step < 20_000; step++) {
        clock += Math.floor(next() * 3)
        const shape = shapes[Math.floor(next() * shapes.length)]!
        const id = shape(Math.floor(next() * capacity * 3))
        const expected = plain.seenBefore(id)
        if (window.seenBefore(id) !== expected) {
          throw new Error(`capacity ${capacity}, step ${step}: ${id} should be ${expected}`)
        }
        expect(window.size).toBe(plain.size)
      }
    }
  })

  it('remembers an id for exactly its window, and the heartbeat purge forgets the old ones', () => {
    let clock = 1000
    const window = new DedupWindow(10, 180_000, () => clock)
    expect(window.seenBefore('old')).toBe(false)
    clock += 100_000
    expect(window.seenBefore('recent')).toBe(false)
    clock += 80_000
    expect(window.seenBefore('old')).toBe(true)
    clock += 1
    window.purgeStale()
    expect(window.size).toBe(1)
    expect(window.seenBefore('old')).toBe(false)
    expect(window.seenBefore('recent')).toBe(true)
  })

  it('keeps the newest ids when more arrive than it holds', () => {
    const window = new DedupWindow(10_000, 180_000, () => 0)
    const ids = Array.from({ length: 25_000 }, (_, n) => `ack-${n}`)
    for (const id of ids) expect(window.seenBefore(id)).toBe(false)
    expect(window.size).toBe(10_000)
    expect(ids.slice(-10_000).every((id) => window.seenBefore(id))).toBe(true)
    expect(window.seenBefore(ids[14_999]!)).toBe(false)
  })
})
