import { createPinia, setActivePinia } from 'pinia'
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { ApiError } from '@/core/api-error'
import { fetchContactDelete, fetchContactEditRemark, fetchGroupSecede } from './api'
import { onChangeContactRemark, onDeleteContact } from './contact-actions'
import { onSignOutGroup } from './group-actions'

vi.mock('./api', () => ({
  fetchContactDelete: vi.fn(),
  fetchContactEditRemark: vi.fn(),
  fetchGroupSecede: vi.fn(),
}))

interface DialogOptions {
  onPositiveClick: () => Promise<boolean>
}

let shown: DialogOptions
beforeEach(() => {
  setActivePinia(createPinia())
  const capture = (options: DialogOptions) => (shown = options)
  window.$dialog = { create: capture, warning: capture } as never
  window.$message = { error: vi.fn(), success: vi.fn() } as never
})

const cases = [
  {
    name: 'remark change',
    open: (done: () => void) => onChangeContactRemark({ user_id: 4, remark: 'old' }, done),
    endpoint: fetchContactEditRemark,
    body: { user_id: 4, remark: 'old' },
    success: '备注修改成功',
  },
  {
    name: 'friend deletion',
    open: (done: () => void) => onDeleteContact({ user_id: 4, nickname: 'Bo', remark: '' }, done),
    endpoint: fetchContactDelete,
    body: { user_id: 4 },
    success: '删除联系人成功',
  },
  {
    name: 'leaving a group',
    open: (done: () => void) => onSignOutGroup({ group_id: 7, name: 'Team' }, done),
    endpoint: fetchGroupSecede,
    body: { group_id: 7 },
    success: undefined,
  },
]

describe('friend and group actions', () => {
  it.each(cases)(
    '$name keeps its dialog open when refused, and completes once accepted',
    async (c) => {
      const done = vi.fn()
      c.open(done)
      vi.mocked(c.endpoint).mockRejectedValueOnce(new ApiError(403, '没有权限'))
      expect(await shown.onPositiveClick()).toBe(false)
      expect(done).not.toHaveBeenCalled()
      expect(window.$message!.error).toHaveBeenCalledWith('没有权限')

      vi.mocked(c.endpoint).mockResolvedValueOnce({})
      expect(await shown.onPositiveClick()).toBe(true)
      expect(c.endpoint).toHaveBeenLastCalledWith(c.body, undefined)
      expect(done).toHaveBeenCalledTimes(1)
      if (c.success) expect(window.$message!.success).toHaveBeenCalledWith(c.success)
    },
  )
})
