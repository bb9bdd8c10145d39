import { describe, expect, it } from 'vitest'
import { createVoteForm, optionLetter, voteReady } from './vote-form'

describe('vote form', () => {
  it('keeps between two and six options', () => {
    const { form, addOption, removeOption } = createVoteForm()
    expect(form.options).toHaveLength(3)
    removeOption(0)
    removeOption(0)
    expect(form.options).toHaveLength(2)
    for (let i = 0; i < 6; i++) addOption()
    expect(form.options).toHaveLength(6)
    expect(optionLetter(5)).toBe('F')
  })

  it.each([
    ['complete', {}, true],
    ['no way of voting chosen', { anonymous: 0 }, false],
    ['no way of choosing chosen', { mode: 0 }, false],
    ['a subject of spaces', { title: '   ' }, false],
    ['an option of spaces', { options: [{ text: '甲' }, { text: '  ' }] }, false],
  ])('is ready to send when %s: %s', (_, change, ready) => {
    const { form } = createVoteForm()
    Object.assign(form, {
      anonymous: 1,
      mode: 2,
      title: '去哪里',
      options: [{ text: '甲' }, { text: '乙' }],
      ...change,
    })
    expect(voteReady(form)).toBe(ready)
  })
})
