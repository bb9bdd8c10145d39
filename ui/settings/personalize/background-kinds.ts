// The two pictures of the account's appearance: the top of the user's card and the message area.

export type BackgroundField = 'card_bag_img' | 'theme_bag_img'

export interface BackgroundKind {
  field: BackgroundField
  /** Where the account store mirrors it. */
  storeKey: 'cardBagImg' | 'themeBagImg'
  title: string
  hint: string
  savedText: string
  clearedText: string
}

export const CARD_BACKGROUND: BackgroundKind = {
  field: 'card_bag_img',
  storeKey: 'cardBagImg',
  title: '名片顶部背景',
  hint: '设置后，好友查看你的个人名片时将看到该背景图。',
  savedText: '名片背景已保存',
  clearedText: '已清除名片背景',
}

export const THEME_BACKGROUND: BackgroundKind = {
  field: 'theme_bag_img',
  storeKey: 'themeBagImg',
  title: '聊天消息区背景',
  hint: '设置后，会话消息列表区域将使用该背景（建议选用较淡的图以便阅读文字）。',
  savedText: '聊天背景已保存',
  clearedText: '已清除聊天背景',
}

export const BACKGROUND_ACCEPT = 'image/png,image/jpeg,image/jpg,image/webp,image/gif'
