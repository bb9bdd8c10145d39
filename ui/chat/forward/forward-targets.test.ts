import { describe, expect, it } from 'vitest'
import { friendEntry, groupEntry, matching } from './forward-targets'

describe('forward targets', () => {
  const friends = [
    friendEntry({ user_id: 3, avatar: '', nickname: '李明', remark: '产品部' }),
    friendEntry({ user_id: 4, avatar: '', nickname: '王芳', remark: '' }),
  ]
  const group = groupEntry({ group_id: 3, avatar: '', group_name: '产品讨论组' })

  it('finds friends by remark or nickname and groups by name', () => {
    expect(matching(friends, '产品').map((e) => e.name)).toEqual(['李明'])
    expect(matching(friends, ' 王 ').map((e) => e.name)).toEqual(['王芳'])
    expect(matching(friends, '').length).toBe(2)
    expect(matching([group], '讨论').length).toBe(1)
  })
})
