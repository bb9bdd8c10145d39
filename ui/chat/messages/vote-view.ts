// What the vote view shows of a vote: each option's share of all choices made, and the options
// the user ticks before voting.
import type { GroupVoteDetailReply } from '../api'

export interface VoteOptionView {
  key: string
  value: string
  num: number
  /** share, in percent, of all choices made by all voters; unrounded */
  progress: number
}

export interface VoteView {
  title: string
  /** 1 single choice, 2 multiple choice */
  mode: number
  options: VoteOptionView[]
  answerNum: number
  answeredNum: number
  isSubmit: boolean
}

export const EMPTY_VOTE: VoteView = {
  title: '',
  mode: 1,
  options: [],
  answerNum: 0,
  answeredNum: 0,
  isSubmit: false,
}

export function toVoteView(reply: GroupVoteDetailReply): VoteView {
  const choices = (reply.answered_users ?? []).flatMap((user) => user.options ?? [])
  return {
    title: reply.title ?? '',
    mode: reply.answer_mode === 2 ? 2 : 1,
    options: (reply.answer_options ?? []).map((option) => ({
      key: option.key,
      value: option.value,
      num: option.num ?? 0,
      progress: choices.length
        ? (choices.filter((key) => key === option.key).length / choices.length) * 100
        : 0,
    })),
    answerNum: reply.answer_num ?? 0,
    answeredNum: reply.answered_num ?? 0,
    isSubmit: reply.is_submit === true,
  }
}

/** The ticked keys after a click on `key`; a single-choice vote keeps one at most. */
export function toggleChoice(checked: readonly string[], key: string, mode: number): string[] {
  if (checked.includes(key)) return checked.filter((each) => each !== key)
  return mode === 2 ? [...checked, key] : [key]
}

/** The ticked keys in option order, as the service expects them. */
export function chosenInOrder(view: VoteView, checked: readonly string[]): string[] {
  return view.options.map((option) => option.key).filter((key) => checked.includes(key))
}
