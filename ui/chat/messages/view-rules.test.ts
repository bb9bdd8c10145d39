import { describe, expect, it } from 'vitest'
import { audioDurationText } from './audio-duration'
import { forwardEntries, forwardTitle } from './forward-preview'
import { groupEventPieces } from './group-event'
import { browserName, systemName } from './login-notice'
import { coverBox, pictureBox } from './media-box'

describe('box sizes from the stored address', () => {
  it.each([
    ['a/1000x500.png', { width: 250, height: 125 }],
    ['a/200x100.png', { width: 200, height: 100 }],
    ['a/photo.png', undefined],
  ])('picture %s', (url, box) => expect(pictureBox(url)).toEqual(box))

  it('limits mixed pictures at 300 px', () => {
    expect(pictureBox('x/600x300.jpg', 300)).toEqual({ width: 300, height: 150 })
  })

  it.each([
    ['c/400x800.jpg', { width: 150, height: 300 }],
    ['c/80x60.jpg', { width: 80, height: 60 }],
    ['c/640x360.jpg', { width: 533, height: 300 }],
    ['c/640x240.jpg', { width: 100, height: 38 }],
    ['c/cover.jpg', undefined],
  ])('cover %s', (url, box) => expect(coverBox(url)).toEqual(box))
})

describe('group event lines', () => {
  it('lists the users acted on, joined by 、', () => {
    const pieces = groupEventPieces(1101, {
      owner_id: 1,
      owner_name: '李明',
      members: [
        { user_id: 2, nickname: '王芳' },
        { user_id: 3, nickname: '<b>赵</b>' },
      ],
    })
    expect(pieces).toEqual([
      { uid: 1, nickname: '李明' },
      { text: ' 创建了群聊，并邀请了 ' },
      { uid: 2, nickname: '王芳' },
      { text: '、' },
      { uid: 3, nickname: '<b>赵</b>' },
      { text: ' 加入' },
    ])
  })

  it('fills events without a list and survives a missing one', () => {
    expect(groupEventPieces(1107, { owner_id: 1, owner_name: '李明' })).toEqual([
      { uid: 1, nickname: '李明' },
      { text: ' 已开启全员禁言' },
    ])
    expect(groupEventPieces(1104, { owner_id: 1, owner_name: 'a', members: 'x' })).toEqual([
      { uid: 1, nickname: 'a' },
      { text: ' 将 ' },
      { text: ' 踢出群聊' },
    ])
    expect(groupEventPieces(1105, {})).toBeUndefined()
  })
})

describe('small texts of the views', () => {
  it.each([
    [75, `1'15"`],
    [30, `0'30"`],
    [61, `1'1"`],
    [0, '-'],
    [Number.NaN, '-'],
  ])('audio of %s s', (seconds, text) => expect(audioDurationText(seconds)).toBe(text))

  it('names each forwarded author once, first seen first', () => {
    const entries = forwardEntries([
      { nickname: 'A', content: '1' },
      { nickname: 'B', content: '2' },
      { nickname: 'A', content: '3' },
    ])
    expect(forwardTitle(entries)).toBe('A、B 的会话记录')
    expect(forwardEntries('broken')).toEqual([])
  })

  it.each([
    [
      'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit Chrome/120 Safari/537',
      'Chrome',
      'Mac OS',
    ],
    ['Mozilla/5.0 (Windows NT 10.0) Chrome/120 Safari/537 OPR/100', 'Opera', 'Windows'],
    ['Mozilla/5.0 (Macintosh; Mac OS X) Version/17 Safari/605', 'Safari', 'Mac OS'],
    ['Mozilla/4.0 (compatible; MSIE 8.0)', 'IE', 'Windows'],
    ['Mozilla/5.0 Firefox/120', 'Firefox', 'Windows'],
    ['curl/8', 'Unkonwn', 'Windows'],
  ])('agent %s', (agent, browser, system) => {
    expect([browserName(agent), systemName(agent)]).toEqual([browser, system])
  })
})
