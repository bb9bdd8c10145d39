// The length of a voice message as minutes, an apostrophe, seconds and a double-quote mark.

export function audioDurationText(seconds: number): string {
  if (!Number.isFinite(seconds) || seconds <= 0) return '-'
  const whole = Math.floor(seconds)
  return `${Math.floor(whole / 60)}'${whole % 60}"`
}
