import { storage } from './storage'

const TOKEN_KEY = 'AUTH_TOKEN'

export function getToken(): string {
  const token = storage.get<unknown>(TOKEN_KEY, '')
  return typeof token === 'string' ? token : ''
}

export function isLoggedIn(): boolean {
  return getToken() !== ''
}

/** `lifetime` in seconds, as handed out by the service. */
export function setToken(token: string, lifetime: number): void {
  storage.set(TOKEN_KEY, token, lifetime)
}

export function removeToken(): void {
  storage.remove(TOKEN_KEY)
}
