// A port: what one feature needs of another that it may not import. The feature (or the entry)
// that has the parts provides them when it starts and takes them back when it stops; until then,
// and afterwards, the fallback answers.

export interface Port<T> {
  /** The parts provided, or the fallback. */
  (): T
  /** Puts `parts` in; answers the function that takes them out again. */
  provide(parts: T): () => void
}

export function definePort<T>(fallback: T): Port<T> {
  let current = fallback
  const port = () => current
  return Object.assign(port, {
    provide(parts: T) {
      current = parts
      return () => {
        if (current === parts) current = fallback
      }
    },
  })
}
