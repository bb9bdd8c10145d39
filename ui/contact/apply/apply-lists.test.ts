import { createPinia, setActivePinia } from 'pinia'
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { effectScope, nextTick } from 'vue'
import { ApiError } from '@/core/api-error'
import { useUserStore } from '@/core/user-store'
import { fetchContactApplyList, fetchGroupApplyAll } from '../api'
import { applyTime, useFriendApplyList, useGroupApplyList } from './apply-lists'

vi.mock('../api', () => ({ fetchContactApplyList: vi.fn(), fetchGroupApplyAll: vi.fn() }))

const flush = () => new Promise((resolve) => setTimeout(resolve, 0))
const item = (id: number) => ({
  id,
  user_id: id,
  nickname: `u${id}`,
  avatar: '',
  remark: '',
  created_at: '',
})

beforeEach(() => {
  setActivePinia(createPinia())
  vi.mocked(fetchContactApplyList).mockReset()
  vi.mocked(fetchGroupApplyAll).mockReset()
  window.$message = { error: vi.fn(), success: vi.fn() } as never
})

describe('friend applications', () => {
  it('clears the dot once loaded; one arriving while open reloads the list and keeps the dot', async () => {
    const user = useUserStore()
    user.isContactApply = true
    vi.mocked(fetchContactApplyList).mockResolvedValueOnce({ items: [item(1)] })
    const scope = effectScope()
    const list = scope.run(useFriendApplyList)!
    await flush()
    expect(list.items.value.map((a) => a.id)).toEqual([1])
    expect(user.isContactApply).toBe(false)

    vi.mocked(fetchContactApplyList).mockResolvedValueOnce({ items: [item(2), item(1)] })
    user.isContactApply = true // the realtime event
    await nextTick()
    await flush()
    expect(list.items.value.map((a) => a.id)).toEqual([2, 1])
    expect(user.isContactApply).toBe(true)
    expect(fetchContactApplyList).toHaveBeenCalledTimes(2)

    scope.stop()
    user.isContactApply = false
    user.isContactApply = true
    await nextTick()
    expect(fetchContactApplyList).toHaveBeenCalledTimes(2)
  })

  it('keeps the dot and the items when loading fails; a reply without items is empty', async () => {
    const user = useUserStore()
    user.isContactApply = true
    vi.mocked(fetchContactApplyList).mockRejectedValueOnce(new ApiError(500, '坏了'))
    const list = effectScope().run(useFriendApplyList)!
    await flush()
    expect(user.isContactApply).toBe(true)
    expect(window.$message!.error).toHaveBeenCalledWith('坏了')
    expect(list.items.value).toEqual([])
  })
})

it('opening the group applications clears their dot even when the list fails to load', async () => {
  const user = useUserStore()
  user.isGroupApply = true
  vi.mocked(fetchGroupApplyAll).mockRejectedValueOnce(new ApiError(-1, '网络连接失败，请重试'))
  effectScope().run(useGroupApplyList)
  expect(user.isGroupApply).toBe(false)
  await flush()
  expect(user.isGroupApply).toBe(false)
})

it('application times read month/day hour:minute; other text stays', () => {
  expect(applyTime('2026-03-05 09:07:00')).toBe('03/05 09:07')
  expect(applyTime('昨天')).toBe('昨天')
})
