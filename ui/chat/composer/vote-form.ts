// The vote dialog's form: how votes are cast and counted, the subject, and two to six options.
import { reactive } from 'vue'

export const MIN_OPTIONS = 2
export const MAX_OPTIONS = 6
const START_OPTIONS = 3

export interface VoteForm {
  /** 0 not chosen yet, 1 public, 2 anonymous */
  anonymous: number
  /** 0 not chosen yet, 1 single choice, 2 multiple choice */
  mode: number
  title: string
  options: { text: string }[]
}

export function createVoteForm() {
  const form = reactive<VoteForm>({
    anonymous: 0,
    mode: 0,
    title: '',
    options: Array.from({ length: START_OPTIONS }, () => ({ text: '' })),
  })
  return {
    form,
    addOption() {
      if (form.options.length < MAX_OPTIONS) form.options.push({ text: '' })
    },
    removeOption(index: number) {
      if (form.options.length > MIN_OPTIONS) form.options.splice(index, 1)
    },
  }
}

/** The letter of the option at `index`: A, B, C... */
export function optionLetter(index: number): string {
  return String.fromCharCode(65 + index)
}

/**
 * Both ways chosen, a subject and every option with text. The ways are required: a vote that is
 * neither single nor multiple choice could not be cast.
 */
export function voteReady(form: VoteForm): boolean {
  return (
    form.anonymous !== 0 &&
    form.mode !== 0 &&
    form.title.trim() !== '' &&
    form.options.every((option) => option.text.trim() !== '')
  )
}
