import { describe, expect, it, vi } from 'vitest'
import { parseDelta } from './delta-parser'
import { OFFLINE_TEXT, createSendGate, type SendGateDeps } from './send-gate'
import {
  FILE_EMPTY,
  FILE_TOO_LARGE,
  TEXT_TOO_LONG,
  codeRequest,
  enterRequest,
  fileRefusal,
} from './send-requests'

const textOf = (content: string) => parseDelta([{ insert: `${content}\n` }])

describe('what Enter sends', () => {
  it('refuses 1025 characters and sends 1024 (an emoji counting as one)', () => {
    expect(enterRequest(textOf('字'.repeat(1025)))).toEqual({ error: TEXT_TOO_LONG })
    expect(enterRequest(textOf('😀'.repeat(1024)))).toMatchObject({ type: 'text' })
  })

  it('sends text with its mentions and quote', () => {
    const parsed = parseDelta([
      { insert: { quote: { id: 'm7', title: 'Ann', describe: 'x', image: '' } } },
      { insert: { mention: { id: '0', value: '所有人' } } },
      { insert: ' 开会\n' },
    ])
    expect(enterRequest(parsed)).toEqual({
      type: 'text',
      quote_id: 'm7',
      body: { content: '@所有人 开会', text: '@所有人 开会', mentions: [0] },
    })
  })

  it('sends a lone image with the size from its address and the fixed size field', () => {
    const parsed = parseDelta([{ insert: { image: 'http://s/a_640x480.png' } }, { insert: '\n' }])
    expect(enterRequest(parsed)).toEqual({
      type: 'image',
      body: { width: 640, height: 480, url: 'http://s/a_640x480.png', size: 10000 },
    })
  })

  it('sends text and images as one mixed message of any length', () => {
    const parsed = parseDelta([
      { insert: 'x'.repeat(2000) },
      { insert: { image: 'http://s/a.png' } },
      { insert: 'end\n' },
    ])
    expect(enterRequest(parsed)).toMatchObject({
      type: 'mixed',
      quote_id: '',
      body: { items: [{}, {}, {}] },
    })
  })

  it('sends nothing for an empty editor', () => {
    expect(enterRequest(textOf('  '))).toBeNull()
  })
})

describe('the code message', () => {
  it.each([
    ['{"a":[1,2]}', 'json', '{\n  "a": [\n    1,\n    2\n  ]\n}'],
    ['{"a": 1,', 'json', '{"a": 1,'],
    ['{"a":1}', 'javascript', '{"a":1}'],
  ])('%j in %s is sent as %j', (code, lang, sent) => {
    expect(codeRequest(code, lang)).toEqual({ type: 'code', body: { code: sent, lang } })
  })
})

describe('files sent as file messages', () => {
  it.each([
    [104857600, null],
    [104857601, FILE_TOO_LARGE],
    [1, null],
    [0, FILE_EMPTY],
  ])('of %i bytes: %s', (size, refusal) => {
    expect(fileRefusal({ size })).toBe(refusal)
  })
})

describe('the send gate', () => {
  function gate(overrides: Partial<SendGateDeps> = {}) {
    const deps = {
      muted: () => false,
      connected: () => true,
      target: () => ({ talk_mode: 2, to_from_id: 8 }),
      addAsyncMessage: vi.fn(),
      sendDirect: vi.fn(async () => true),
      showError: vi.fn(),
      ...overrides,
    }
    return { deps, ...createSendGate(deps) }
  }
  const text = { type: 'text', body: { content: 'hi' } }

  it.each(['text', 'mixed', 'image', 'video', 'code'])(
    'hands a %s message to the pending sends with the open conversation',
    async (type) => {
      const { deps, send } = gate()
      expect(await send({ ...text, type })).toBe(true)
      expect(deps.addAsyncMessage).toHaveBeenCalledWith({
        ...text,
        type,
        talk_mode: 2,
        to_from_id: 8,
      })
      expect(deps.sendDirect).not.toHaveBeenCalled()
    },
  )

  it('posts other kinds directly and answers whether the service took them', async () => {
    const { deps, send } = gate({ sendDirect: vi.fn(async () => false) })
    expect(await send({ type: 'emoticon', body: { emoticon_id: 3 } })).toBe(false)
    expect(deps.sendDirect).toHaveBeenCalledWith({
      type: 'emoticon',
      body: { emoticon_id: 3 },
      talk_mode: 2,
      to_from_id: 8,
    })
  })

  it('sends nothing while muted, and nothing but a notice while the socket is down', async () => {
    const muted = gate({ muted: () => true })
    expect(await muted.send(text)).toBe(false)
    expect(muted.check()).toBe(false)
    expect(muted.deps.showError).not.toHaveBeenCalled()

    const offline = gate({ connected: () => false })
    expect(await offline.send(text)).toBe(false)
    expect(offline.deps.showError).toHaveBeenCalledWith(OFFLINE_TEXT)
    expect(gate().check()).toBe(true)
    for (const { deps } of [muted, offline]) {
      expect(deps.addAsyncMessage).not.toHaveBeenCalled()
      expect(deps.sendDirect).not.toHaveBeenCalled()
    }
  })
})
