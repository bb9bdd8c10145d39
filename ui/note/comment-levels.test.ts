import { expect, it } from 'vitest'
import { commentLevels } from './comment-levels'
import type { CommentRecord } from './records'

const c = (id: number, parent_id: number) => ({ id, parent_id }) as CommentRecord

it('counts parent links up to a top-level comment', () => {
  const levels = commentLevels([c(1, 0), c(2, 1), c(3, 2), c(4, 99), c(5, 6), c(6, 5)])
  expect(Object.fromEntries(levels)).toEqual({ 1: 0, 2: 1, 3: 2, 4: 0, 5: 1, 6: 1 })
})
