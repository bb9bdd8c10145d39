import { describe, expect, it } from 'vitest'
import type { MemberEntry } from '../conversation/dialogue-store'
import { mentionEntries, renderMentionEntry, MENTION_SEARCH_CHARS } from './mention-list'
import { GROUP_MUTED, SELF_MUTED, muteNotice } from './mute-notice'

const member = (id: number, nickname: string, extra: Partial<MemberEntry> = {}): MemberEntry => ({
  id,
  nickname,
  avatar: '',
  gender: 0,
  leader: 3,
  remark: '',
  is_mute: 0,
  ...extra,
})
const members = [
  member(2, '王芳'),
  member(3, '张伟', { avatar: 'https://s/z.png' }),
  member(4, 'Ann'),
]

describe('the mention list', () => {
  it.each([
    ['', ['所有人', '王芳', '张伟', 'Ann']],
    ['王', ['王芳']],
    ['所', ['所有人']],
    ['ann', ['Ann']],
    ['李', []],
  ])('for %j offers %j', (search, names) => {
    expect(mentionEntries(members, search).map((entry) => entry.value)).toEqual(names)
  })

  it('is empty without members (every private conversation)', () => {
    expect(mentionEntries([], '')).toEqual([])
  })

  it.each([
    ['', true],
    ['王芳', true],
    ['王a', false],
    ['王 ', false],
    ['ann', false],
  ])('takes %j as a search: %s', (search, allowed) => {
    expect(MENTION_SEARCH_CHARS.test(search)).toBe(allowed)
  })

  it('draws names as text and marks everybody and members without a picture', () => {
    const [all, wang, zhang] = mentionEntries(
      [member(2, '<img src=x onerror=alert(1)>'), members[1]],
      '',
    ).map(renderMentionEntry)
    expect(all.querySelector('.mention-item__mark')?.getAttribute('aria-label')).toBe('所有人')
    expect(all.textContent).toBe('全所有人')
    expect(wang.querySelector('img')).toBeNull()
    expect(wang.querySelector('.mention-item__name')?.textContent).toBe(
      '<img src=x onerror=alert(1)>',
    )
    const picture = zhang.querySelector('img')
    expect(picture?.getAttribute('src')).toBe('https://s/z.png')
    expect(picture?.referrerPolicy).toBe('no-referrer')
  })
})

describe('the mute notice', () => {
  const group = { isGroupTalk: true, members, groupIsMute: false, groupSelfIsLeader: false }
  it.each([
    ['a private conversation', { ...group, isGroupTalk: false, groupIsMute: true }, 2, null],
    ['a group nobody muted', group, 2, null],
    ['the user muted', { ...group, members: [member(2, 'x', { is_mute: 1 })] }, 2, SELF_MUTED],
    ['the whole group muted', { ...group, groupIsMute: true }, 2, GROUP_MUTED],
    [
      'the whole group muted, for its manager',
      { ...group, groupIsMute: true, groupSelfIsLeader: true },
      2,
      null,
    ],
    [
      'the whole group muted, for an administrator',
      { ...group, groupIsMute: true, members: [member(2, 'x', { leader: 2 })] },
      2,
      null,
    ],
    [
      'the whole group muted, for its owner',
      { ...group, groupIsMute: true, members: [member(2, 'x', { leader: 1 })] },
      2,
      null,
    ],
  ])('in %s is %j', (_, state, uid, notice) => {
    expect(muteNotice(state, uid)).toEqual(notice)
  })
})
