// Which note an address asks for: `article_id` and `share_token` from the route's query, or from
// the fragment of an address whose router state lives there.

export interface LinkTarget {
  articleId: number
  shareToken: string
}

type QueryValue = string | null | (string | null)[] | undefined

function first(value: QueryValue): string {
  const text = Array.isArray(value) ? value[0] : value
  return typeof text === 'string' ? text : ''
}

/** Answers null when no note id > 0 is named. */
export function linkTarget(query: Record<string, QueryValue>, hash: string): LinkTarget | null {
  let id = /^\d+$/.test(first(query.article_id).trim())
    ? Number.parseInt(first(query.article_id), 10)
    : Number.NaN
  if (!Number.isFinite(id)) {
    const match = /article_id=(\d+)/.exec(hash)
    id = match ? Number.parseInt(match[1], 10) : Number.NaN
  }
  if (!Number.isFinite(id) || id <= 0) return null
  let token = first(query.share_token).trim()
  if (!token) {
    const fragmentQuery = hash.includes('?') ? hash.slice(hash.indexOf('?') + 1) : ''
    token = (new URLSearchParams(fragmentQuery).get('share_token') ?? '').trim()
  }
  return { articleId: id, shareToken: token }
}

/** The address a friend opens: our own page's /note with the note and the token in the query. */
export function shareLink(origin: string, articleId: number, token: string): string {
  const query = new URLSearchParams({ article_id: String(articleId), share_token: token })
  return `${origin}/note?${query.toString()}`
}

/**
 * The route of a share link to this application (our page's origin, or the service's, which
 * serves the web interface too), so that clicking it opens the note in place.
 */
export function noteLinkRoute(url: URL, ownOrigins: readonly string[]): string | null {
  if (!ownOrigins.includes(url.origin) || url.pathname !== '/note') return null
  if (!linkTarget(Object.fromEntries(url.searchParams), '')) return null
  return `${url.pathname}${url.search}`
}
