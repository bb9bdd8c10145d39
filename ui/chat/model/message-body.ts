// The body (`extra`) of each message kind, as far as the client writes or reads it.

export interface Mention {
  user_id: number
  nickname: string
}

export interface TextBody {
  /** entity-escaped by the service; may hold emoji codes and @-names */
  content: string
  text?: string
  /** mentioned user ids; 0 means everybody */
  mentions?: number[]
}

export interface CodeBody {
  lang: string
  code: string
}

export interface ImageBody {
  url: string
  width?: number
  height?: number
  size?: number
}

export interface AudioBody {
  url: string
}

export interface VideoBody {
  url: string
  cover: string
  duration: number
  size: number
}

export interface FileBody {
  name: string
  size: number
}

export interface ForwardBody {
  msg_ids: string[]
  talk_type: number
  records: { nickname: string; content: string }[]
}

export interface LoginBody {
  datetime: string
  ip: string
  address: string
  agent: string
  reason: string
}

export interface VoteBody {
  vote_id: number
}

export interface MixedBody {
  /** type 1 text (escaped like a text message), 3 image (content is the address) */
  items: { type: number; content: string }[]
}

export interface GroupNoticeBody {
  title: string
  content: string
}

export interface SystemBody {
  content: string
}

/** Group events: the acting user and, for creation, joining, removal and member muting, the users acted on. */
export interface GroupEventBody {
  owner_id: number
  owner_name: string
  members?: Mention[]
}

/** The first "WxH." in an image address is its natural size; 0 by 0 when the address has none. */
export function imageSizeFromUrl(url: string): { width: number; height: number } {
  const match = /(\d+)x(\d+)\./.exec(url)
  if (!match) return { width: 0, height: 0 }
  return { width: Number(match[1]), height: Number(match[2]) }
}
