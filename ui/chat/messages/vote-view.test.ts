import { describe, expect, it } from 'vitest'
import { chosenInOrder, toggleChoice, toVoteView } from './vote-view'

const options = [
  { key: 'A', value: '爬山', num: 0 },
  { key: 'B', value: '电影', num: 0 },
  { key: 'C', value: '火锅', num: 0 },
]

describe('vote view', () => {
  it('gives each option its unrounded share of all choices', () => {
    const single = toVoteView({
      answer_options: options,
      answered_users: [{ options: ['A'] }, { options: ['A'] }, { options: ['B'] }],
    })
    expect(single.options.map((o) => o.progress)).toEqual([66.66666666666666, 33.33333333333333, 0])
    // Multiple choice: shares of choices, not of voters.
    const multiple = toVoteView({
      answer_mode: 2,
      answer_options: options,
      answered_users: [{ options: ['A', 'B'] }, { options: ['A'] }, { options: ['A', 'C'] }],
    })
    expect(multiple.options.map((o) => o.progress)).toEqual([60, 20, 20])
    expect(toVoteView({ answer_options: options }).options[0].progress).toBe(0)
  })

  it('keeps one choice in a single-choice vote and sends choices in option order', () => {
    expect(toggleChoice(['A'], 'B', 1)).toEqual(['B'])
    expect(toggleChoice(['B'], 'B', 1)).toEqual([])
    expect(toggleChoice(['C'], 'A', 2)).toEqual(['C', 'A'])
    expect(chosenInOrder(toVoteView({ answer_options: options }), ['C', 'A'])).toEqual(['A', 'C'])
  })

  it('reads a failed or empty reply as an empty single-choice vote', () => {
    expect(toVoteView({})).toMatchObject({ title: '', mode: 1, options: [], isSubmit: false })
  })
})
