// The two kinds of conversation and the key that names one conversation on the client.

export const TalkMode = {
  Single: 1,
  Group: 2,
} as const

export type TalkModeValue = (typeof TalkMode)[keyof typeof TalkMode]

/** "1_25" for the private conversation with user 25, "2_7" for group 7. */
export function indexName(talkMode: number, toFromId: number): string {
  return `${talkMode}_${toFromId}`
}
