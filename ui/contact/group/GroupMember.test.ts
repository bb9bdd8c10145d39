import { flushPromises, mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { beforeEach, expect, it, vi } from 'vitest'
import Avatar from '@/core/Avatar.vue'
import { fetchGroupMemberList } from '../api'
import GroupMember from './GroupMember.vue'

vi.mock('../api', () => ({ fetchGroupMemberList: vi.fn() }))

beforeEach(() => setActivePinia(createPinia()))

const members = (count: number) =>
  Array.from({ length: count }, (_, i) => ({ user_id: i + 1, nickname: `m${i}`, leader: 3 }))

it('keeps only the answer for the group shown now, however late the older one arrives', async () => {
  const answers = new Map<number, (reply: object) => void>()
  vi.mocked(fetchGroupMemberList).mockImplementation(
    (body) => new Promise((resolve) => answers.set(body!.group_id, resolve as never)),
  )
  const view = mount(GroupMember, {
    props: { groupId: 1 },
    global: { components: { ImAvatar: Avatar }, directives: { focus: {} } },
  })
  await view.setProps({ groupId: 2 })
  answers.get(2)!({ items: members(3) })
  await flushPromises()
  expect(view.text()).toContain('群成员(3)')
  answers.get(1)!({ items: members(7) })
  await flushPromises()
  expect(view.text()).toContain('群成员(3)')
  expect(view.text()).not.toContain('加载中')
})
