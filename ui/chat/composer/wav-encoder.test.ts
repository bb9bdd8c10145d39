import { describe, expect, it } from 'vitest'
import { recordingTime } from './sound-recorder'
import { RECORDING_NAME, encodeWav, wavFile } from './wav-encoder'

const text = (view: DataView, at: number, length: number) =>
  String.fromCharCode(...Array.from({ length }, (_, i) => view.getUint8(at + i)))

describe('the recording as a WAV file', () => {
  it('writes a 16-bit mono PCM header and the clamped samples of every block in order', () => {
    const view = new DataView(
      encodeWav([new Float32Array([0, 1, -1]), new Float32Array([0.5, 2, -3])], 48000),
    )
    expect(view.byteLength).toBe(44 + 6 * 2)
    expect([text(view, 0, 4), text(view, 8, 4), text(view, 12, 4), text(view, 36, 4)]).toEqual([
      'RIFF',
      'WAVE',
      'fmt ',
      'data',
    ])
    expect(view.getUint32(4, true)).toBe(36 + 12)
    expect(view.getUint16(20, true)).toBe(1) // PCM
    expect(view.getUint16(22, true)).toBe(1) // one channel
    expect(view.getUint32(24, true)).toBe(48000)
    expect(view.getUint32(28, true)).toBe(96000)
    expect(view.getUint16(32, true)).toBe(2)
    expect(view.getUint16(34, true)).toBe(16)
    expect(view.getUint32(40, true)).toBe(12)
    const samples = Array.from({ length: 6 }, (_, i) => view.getInt16(44 + i * 2, true))
    expect(samples).toEqual([0, 32767, -32768, 16383, 32767, -32768])
  })

  it('is handed over under its fixed name', () => {
    const file = wavFile([new Float32Array(10)], 44100)
    expect([file.name, file.type, file.size]).toEqual([RECORDING_NAME, 'audio/wav', 64])
  })
})

describe('the elapsed recording time', () => {
  it.each([
    [0, '00:00:00'],
    [59.9, '00:00:59'],
    [61, '00:01:01'],
    [3600 * 25 + 5, '01:00:05'],
  ])('%s s reads %s', (seconds, text) => {
    expect(recordingTime(seconds)).toBe(text)
  })
})
