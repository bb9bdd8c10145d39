// What the new-version dialog shows while a build downloads.

const UNITS = ['B', 'KB', 'MB', 'GB']

export function formatBytes(bytes: number): string {
  if (!(bytes > 0)) return '0 B'
  let value = bytes
  let unit = 0
  while (value >= 1024 && unit < UNITS.length - 1) {
    value /= 1024
    unit += 1
  }
  return unit === 0 ? `${Math.round(value)} B` : `${value.toFixed(1)} ${UNITS[unit]}`
}

export function percentage(total: number, downloaded: number): number {
  return total > 0 ? Math.min(100, Math.round((downloaded / total) * 100)) : 0
}

export function barValue(total: number, downloaded: number): number {
  if (total > 0) return percentage(total, downloaded)
  return downloaded > 0 ? 88 : 10
}

export function barBusy(downloading: boolean, total: number, downloaded: number): boolean {
  return downloading && (total <= 0 || percentage(total, downloaded) < 100)
}

export function statusLine(total: number, downloaded: number): string {
  if (total > 0)
    return `${formatBytes(downloaded)} / ${formatBytes(total)} （${percentage(total, downloaded)}%） `
  if (downloaded > 0) return ` 已下载 ${formatBytes(downloaded)} （服务器未返回总大小） `
  return ' 正在连接下载源… '
}

/** The release notes as lines: split at line breaks, trimmed, empty ones dropped. */
export function noteLines(body: string | undefined): string[] {
  return (body ?? '')
    .split(/\r?\n/)
    .map((line) => line.trim())
    .filter((line) => line !== '')
}
