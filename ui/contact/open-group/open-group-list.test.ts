import { describe, expect, it } from 'vitest'
import type { OvertGroupItem, OvertListReply } from '../api'
import { createOpenGroupList } from './open-group-list'

const group = (group_id: number) =>
  ({
    group_id,
    name: `群${group_id}`,
    avatar: '',
    profile: '',
    count: 1,
    max_num: 3000,
  }) as OvertGroupItem

/** A server whose replies the test releases one by one, in any order. */
function manualServer() {
  const calls: {
    request: { page: number; name: string }
    answer: (r: OvertListReply | null) => void
  }[] = []
  const load = (request: { page: number; name: string }) =>
    new Promise<OvertListReply | null>((answer) => calls.push({ request, answer }))
  return { calls, load }
}

describe('public group list', () => {
  it('appends further pages and starts again at page 1 for a search', async () => {
    const server = manualServer()
    const list = createOpenGroupList(server.load)
    const first = list.search('')
    server.calls[0].answer({ items: [group(1)], next: true })
    await first
    const second = list.more()
    expect(server.calls[1].request).toEqual({ page: 2, name: '' })
    server.calls[1].answer({ items: [group(2)], next: false })
    await second
    expect(list.state.items.map((g) => g.group_id)).toEqual([1, 2])
    expect(list.state.next).toBe(false)

    const searched = list.search('读书')
    expect(server.calls[2].request).toEqual({ page: 1, name: '读书' })
    server.calls[2].answer({ items: [group(7)], next: false })
    await searched
    expect(list.state.items.map((g) => g.group_id)).toEqual([7])
  })

  it('asks for the same page again after a failed "加载更多" and keeps the list', async () => {
    const server = manualServer()
    const list = createOpenGroupList(server.load)
    const first = list.search('')
    server.calls[0].answer({ items: [group(1)], next: true })
    await first
    const failed = list.more()
    server.calls[1].answer(null)
    await failed
    expect(list.state.items.map((g) => g.group_id)).toEqual([1])
    void list.more()
    expect(server.calls[2].request.page).toBe(2)
  })

  it('drops a reply that a newer request overtook', async () => {
    const server = manualServer()
    const list = createOpenGroupList(server.load)
    const stale = list.search('a')
    const fresh = list.search('ab')
    server.calls[1].answer({ items: [group(2)], next: false })
    server.calls[0].answer({ items: [group(1)], next: true })
    await Promise.all([stale, fresh])
    expect(list.state.items.map((g) => g.group_id)).toEqual([2])
    expect(list.state.next).toBe(false)
  })
})
