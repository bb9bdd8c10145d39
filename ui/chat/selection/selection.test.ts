import { describe, expect, it, vi } from 'vitest'
import { TargetType } from '../forward/forward-targets'
import { createSelection, dragBox, isDrag, rowsHit, toggleIds } from './selection'
import { createSelectionActions } from './selection-actions'

const LIST = { left: 0, top: 100, right: 400, bottom: 500 }
const row = (id: string, top: number) => ({
  id,
  box: { left: 0, top, right: 400, bottom: top + 60 },
})
const ROWS = [row('a', 100), row('b', 160), row('c', 220), row('d', 280)]

describe('choosing messages', () => {
  it('toggles ids, keeping the order they were chosen in', () => {
    expect(toggleIds(['b'], ['c', 'a'])).toEqual(['b', 'c', 'a'])
    expect(toggleIds(['a', 'b', 'c'], ['b'])).toEqual(['a', 'c'])
    expect(toggleIds([], ['a', 'a'])).toEqual([])
  })

  it.each([
    ['8 by 8 is a click', { x: 10, y: 110 }, { x: 18, y: 118 }, false],
    ['8 by 12 is a drag', { x: 10, y: 110 }, { x: 18, y: 122 }, true],
    ['dragged upwards and left', { x: 300, y: 300 }, { x: 250, y: 120 }, true],
    ['outside the list is clipped away', { x: 10, y: 20 }, { x: 15, y: 95 }, false],
  ])('%s', (_, from, to, drag) => {
    expect(isDrag(dragBox(from, to, LIST))).toBe(drag)
  })

  it('clips the rectangle to the list and hits the rows it touches', () => {
    const box = dragBox({ x: 50, y: 150 }, { x: 900, y: 230 }, LIST)
    expect(box).toEqual({ left: 50, top: 150, right: 400, bottom: 230 })
    expect(rowsHit(box, ROWS)).toEqual(['a', 'b', 'c'])
    // Touching a row's edge is not touching the row.
    expect(rowsHit({ left: 0, top: 160, right: 10, bottom: 220 }, ROWS)).toEqual(['b'])
  })

  it('toggles the dragged rows and turns choosing on only when some were hit', () => {
    const selection = createSelection()
    selection.dragged([])
    expect(selection.state.on).toBe(false)
    selection.start('b')
    selection.dragged(['a', 'b', 'c'])
    expect(selection.state).toEqual({ on: true, ids: ['a', 'c'] })
    selection.off()
    expect(selection.state).toEqual({ on: false, ids: [] })
  })
})

describe('the multi-select bar', () => {
  function setup() {
    const selection = createSelection()
    const deps = {
      selection,
      target: () => ({ talk_mode: 2, to_from_id: 5 }),
      deleteRecords: vi.fn(async () => false),
      send: vi.fn(async () => undefined),
      notice: vi.fn(),
    }
    return { selection, deps, actions: createSelectionActions(deps) }
  }

  it('asks for a choice before deleting or forwarding, and stays in choosing', async () => {
    const { selection, deps, actions } = setup()
    selection.dragged(['x'])
    selection.toggle(['x'])
    await actions.deleteChosen()
    expect(actions.canForward()).toBe(false)
    expect(deps.notice.mock.calls).toEqual([['请选择要删除的消息'], ['请选择要转发的消息']])
    expect(deps.deleteRecords).not.toHaveBeenCalled()
    expect(selection.state.on).toBe(true)
  })

  it('deletes the choice and ends choosing even when the service refuses', async () => {
    const { selection, deps, actions } = setup()
    selection.start('m1')
    selection.toggle(['m2'])
    await actions.deleteChosen()
    expect(deps.deleteRecords).toHaveBeenCalledWith(['m1', 'm2'])
    expect(selection.state.on).toBe(false)
  })

  it('forwards to every target in one request, friends and groups apart', async () => {
    const { selection, deps, actions } = setup()
    selection.start('m3')
    selection.toggle(['m1'])
    await actions.forward(2, [
      { type: TargetType.Friend, id: 7 },
      { type: TargetType.Group, id: 7 },
      { type: TargetType.Friend, id: 9 },
    ])
    expect(deps.send).toHaveBeenCalledTimes(1)
    expect(deps.send).toHaveBeenCalledWith({
      type: 'forward',
      talk_mode: 2,
      to_from_id: 5,
      body: { action: 2, msg_ids: ['m3', 'm1'], user_ids: [7, 9], group_ids: [7] },
    })
    expect(selection.state.on).toBe(false)
  })
})
