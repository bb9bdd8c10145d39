// Where the floating call window may go: inside the page, 8 px from each edge.
export const MINI_WIDTH = 260
export const MINI_HEIGHT = 200
const EDGE = 8

export function clampMiniPosition(
  x: number,
  y: number,
  page: { width: number; height: number },
): { x: number; y: number } {
  const maxX = Math.max(0, page.width - MINI_WIDTH - EDGE)
  const maxY = Math.max(0, page.height - MINI_HEIGHT - EDGE)
  return { x: Math.min(Math.max(x, EDGE), maxX), y: Math.min(Math.max(y, EDGE), maxY) }
}
