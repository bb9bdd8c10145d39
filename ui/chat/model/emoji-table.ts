// The system emoticons: each code (a word in square brackets) and the number of its picture on the
// emoticon image service. Messages carry the codes; the text view turns them into pictures.
import { settings } from '@/core/settings'

const NUMBERED_IN_ORDER =
  '微笑 撇嘴 色 发呆 得意 流泪 害羞 闭嘴 睡 大哭 尴尬 发怒 调皮 呲牙 惊讶 难过 酷 冷汗 抓狂 吐 偷笑 可爱 白眼 傲慢 饥饿 困 惊恐 流汗 憨笑 大兵 奋斗 咒骂 疑问 嘘 晕 折磨 衰 骷髅 敲打 再见 擦汗 抠鼻 鼓掌 糗大了 坏笑 左哼哼 右哼哼 哈欠 鄙视 委屈 快哭了 阴险 亲亲 吓 可怜 菜刀 西瓜 啤酒 篮球'

const NUMBERED_APART: [string, number][] = [
  ['咖啡', 60],
  ['饭', 61],
  ['玫瑰', 63],
  ['凋谢', 64],
  ['示爱', 65],
  ['爱心', 66],
  ['心碎', 67],
  ['蛋糕', 68],
  ['炸弹', 70],
  ['刀', 71],
  ['足球', 72],
  ['礼物', 77],
  ['拥抱', 78],
  ['强', 79],
  ['弱', 80],
  ['握手', 81],
  ['胜利', 82],
  ['抱拳', 83],
  ['勾引', 84],
  ['拳头', 85],
  ['差劲', 86],
  ['爱你', 87],
  ['NO', 88],
  ['OK', 89],
]

export interface SystemEmoji {
  /** the name in square brackets, as messages carry it */
  code: string
  number: number
}

export const SYSTEM_EMOJIS: readonly SystemEmoji[] = [
  ...NUMBERED_IN_ORDER.split(' ').map((name, number) => ({ code: `[${name}]`, number })),
  ...NUMBERED_APART.map(([name, number]) => ({ code: `[${name}]`, number })),
]

const BY_CODE = new Map(SYSTEM_EMOJIS.map((emoji) => [emoji.code, emoji]))

export function systemEmoji(code: string): SystemEmoji | undefined {
  return BY_CODE.get(code)
}

export function emojiPictureAddress(
  emoji: SystemEmoji,
  base: string = settings.emoticonBaseUrl,
): string {
  return `${base.replace(/\/+$/, '')}/${emoji.number}.gif`
}
