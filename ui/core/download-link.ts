import { getToken } from './auth-token'
import { http } from './http'

/** Links carry the token in the query because the browser opens them without our headers. */
export function downloadLink(path: string, params: Record<string, string | number>): string {
  const query = new URLSearchParams()
  for (const [key, value] of Object.entries(params)) query.set(key, String(value))
  query.set('token', getToken())
  return `${http.baseUrl}${path}?${query.toString()}`
}
