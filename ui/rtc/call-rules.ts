// The plain rules of a call attempt: room suffixes, the media-server address, the room options
// per browser, time limits and the texts of failures.
import type { RoomOptions } from './call-room'

function randomBase36(count: number): string {
  return Array.from({ length: count }, () => Math.floor(Math.random() * 36).toString(36)).join('')
}

/** A new room's suffix: the time in base 36 and six random characters. */
export function roomSuffix(now = Date.now()): string {
  return `${now.toString(36)}_${randomBase36(6)}`
}

/** The media-server address with a scheme the page may use (no plain ws from an https page). */
export function normaliseServerUrl(raw: string, pageIsHttps: boolean): string {
  const url = raw.trim()
  if (!url) return ''
  if (!/^wss?:\/\//i.test(url)) return `${pageIsHttps ? 'wss' : 'ws'}://${url}`
  try {
    const parsed = new URL(url)
    if (pageIsHttps && parsed.protocol === 'ws:') parsed.protocol = 'wss:'
    return parsed.toString()
  } catch {
    return url
  }
}

const OTHER_ENGINES = ['Chrome', 'Chromium', 'CriOS', 'Edg', 'OPR', 'Firefox', 'FxiOS']

export function isSafari(userAgent: string): boolean {
  return userAgent.includes('Safari') && !OTHER_ENGINES.some((name) => userAgent.includes(name))
}

/** Safari's WebRTC copes badly with adaptive streams and several peer connections. */
export function roomOptions(userAgent: string): RoomOptions {
  const safari = isSafari(userAgent)
  return { adaptiveStream: !safari, dynacast: !safari, singlePeerConnection: safari }
}

/** Rejects with `message` when `promise` has not settled within `ms`; leaves no timer behind. */
export function withLimit<T>(promise: Promise<T>, ms: number, message: string): Promise<T> {
  let timer: ReturnType<typeof setTimeout> | undefined
  const expiry = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(new Error(message)), ms)
  })
  return Promise.race([promise, expiry]).finally(() => clearTimeout(timer))
}

const RETRYABLE = [
  'leave request while trying to (re)connect',
  'leave-reconnect',
  'websocket is already in closing or closed state',
]

export const errorText = (error: unknown, fallback: string) =>
  error instanceof Error ? error.message : fallback

export function isRetryable(error: unknown): boolean {
  const text = errorText(error, '发起通话失败').toLowerCase()
  return RETRYABLE.some((part) => text.includes(part))
}

export function connectionErrorText(error: unknown, serverUrl: string): string {
  const message = errorText(error, '实时连接失败')
  const lower = message.toLowerCase()
  const url = serverUrl || 'unknown'
  if (lower.includes('timeout')) return `实时连接超时，请检查 LiveKit 地址可达性与证书（${url}）`
  if (lower.includes('notallowederror') || lower.includes('permission')) {
    return '浏览器未允许麦克风/摄像头权限，请在站点设置中允许后重试'
  }
  if (lower.includes('network') || lower.includes('failed')) {
    return `网络连接失败，请检查当前网络或 LiveKit 服务（${url}）`
  }
  return message
}

export const disconnectedText = (reason: unknown) =>
  `实时连接已断开（原因: ${String(reason)}）。若使用 Safari 可换 Chrome 试；并确认页面为 http(s) 与 LiveKit 的 ws(s) 无混合内容拦截。`
