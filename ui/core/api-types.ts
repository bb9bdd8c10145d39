/** Replies are plain JSON objects whose members are the data; fields are typed where views use them. */
export type ApiReply = Record<string, unknown>
export type ApiBody = Record<string, unknown>
