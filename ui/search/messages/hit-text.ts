// A found message's text cut into plain pieces and matches, from the service's `hits`: ranges of
// UTF-16 code units, as JavaScript strings count. The view wraps each match in an element of its
// own and puts every piece in as a text node, so nothing of the message is ever read as markup.

/** `[start, end)` in UTF-16 code units. */
export type HitRange = readonly [number, number]

export interface TextPiece {
  text: string
  hit: boolean
}

const isHigh = (code: number) => code >= 0xd800 && code <= 0xdbff
const isLow = (code: number) => code >= 0xdc00 && code <= 0xdfff

/** True when `at` falls between the two halves of a surrogate pair. */
function splitsPair(text: string, at: number): boolean {
  return at > 0 && isLow(text.charCodeAt(at)) && isHigh(text.charCodeAt(at - 1))
}

/**
 * The ranges within the text, widened to whole characters (an emoji is two code units), in order,
 * overlapping and touching ones joined. Empty ranges and those outside the text are left out.
 */
export function normalizeHits(text: string, hits: readonly HitRange[]): [number, number][] {
  const ranges = hits
    .filter((hit) => Number.isInteger(hit[0]) && Number.isInteger(hit[1]))
    .map(([from, to]): [number, number] => {
      const start = Math.max(0, from)
      const end = Math.min(text.length, to)
      return [splitsPair(text, start) ? start - 1 : start, splitsPair(text, end) ? end + 1 : end]
    })
    .filter(([start, end]) => start < end)
    .sort((a, b) => a[0] - b[0])
  const joined: [number, number][] = []
  for (const range of ranges) {
    const last = joined.at(-1)
    if (last && range[0] <= last[1]) last[1] = Math.max(last[1], range[1])
    else joined.push(range)
  }
  return joined
}

/** The text as plain pieces and matches, in order; together they are the whole text. */
export function hitPieces(text: string, hits: readonly HitRange[]): TextPiece[] {
  const pieces: TextPiece[] = []
  let at = 0
  for (const [start, end] of normalizeHits(text, hits)) {
    if (start > at) pieces.push({ text: text.slice(at, start), hit: false })
    pieces.push({ text: text.slice(start, end), hit: true })
    at = end
  }
  if (at < text.length || pieces.length === 0) pieces.push({ text: text.slice(at), hit: false })
  return pieces
}

/**
 * The part of a long text a result row shows: from `lead` code units before the first match
 * (on a whole character, after an ellipsis), lines joined into one, with the ranges moved along.
 */
export function hitSnippet(
  text: string,
  hits: readonly HitRange[],
  lead = 16,
): { text: string; hits: [number, number][] } {
  const ranges = normalizeHits(text, hits)
  const first = ranges[0]?.[0] ?? 0
  let from = first > lead ? first - lead : 0
  if (splitsPair(text, from)) from -= 1
  const ellipsis = from > 0 ? '…' : ''
  // Each line break becomes one blank, so the ranges keep their place.
  const shown = ellipsis + text.slice(from).replace(/[\r\n\t]/g, ' ')
  const shift = ellipsis.length - from
  return { text: shown, hits: ranges.map(([start, end]) => [start + shift, end + shift]) }
}
