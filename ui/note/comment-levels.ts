// How deep each comment sits: the number of parent links up to a top-level comment. A parent
// missing from the list ends the chain, and a loop in bad data cannot hang the view.
import type { CommentRecord } from './records'

export function commentLevels(comments: readonly CommentRecord[]): Map<number, number> {
  const parentOf = new Map(comments.map((comment) => [comment.id, comment.parent_id]))
  const levels = new Map<number, number>()
  for (const comment of comments) {
    let level = 0
    let parent = comment.parent_id
    const seen = new Set([comment.id])
    while (parent && parentOf.has(parent) && !seen.has(parent)) {
      seen.add(parent)
      level++
      parent = parentOf.get(parent) ?? 0
    }
    levels.set(comment.id, level)
  }
  return levels
}
