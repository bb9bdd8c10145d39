// Microphone capture for voice messages: raw samples of the first channel, kept until the
// recording is handed over as a WAV file. The microphone is held only while recording.
import { wavFile } from './wav-encoder'

const BLOCK_SIZE = 4096

/** Elapsed recording time as HH:MM:SS, the hours counted modulo 24. */
export function recordingTime(seconds: number): string {
  const whole = Math.max(0, Math.floor(seconds))
  const parts = [Math.floor(whole / 3600) % 24, Math.floor(whole / 60) % 60, whole % 60]
  return parts.map((part) => String(part).padStart(2, '0')).join(':')
}

export class SoundRecorder {
  private blocks: Float32Array[] = []
  private sampleRate = 0
  private stream?: MediaStream
  private context?: AudioContext
  private processor?: ScriptProcessorNode

  /** Starts a new recording from zero; rejects when the microphone cannot be had. */
  async start(): Promise<void> {
    this.release()
    this.blocks = []
    this.stream = await navigator.mediaDevices.getUserMedia({ audio: true })
    this.context = new AudioContext()
    this.sampleRate = this.context.sampleRate
    const source = this.context.createMediaStreamSource(this.stream)
    // A script processor needs no module of its own, which the page's script policy would
    // have to allow; one block of samples at a time is all this needs.
    this.processor = this.context.createScriptProcessor(BLOCK_SIZE, 1, 1)
    this.processor.onaudioprocess = (event) => {
      this.blocks.push(new Float32Array(event.inputBuffer.getChannelData(0)))
    }
    source.connect(this.processor)
    this.processor.connect(this.context.destination)
  }

  /** Ends the recording and lets the microphone go; the samples stay for `file`. */
  stop(): void {
    this.release()
  }

  get hasSound(): boolean {
    return this.blocks.length > 0
  }

  file(): File {
    return wavFile(this.blocks, this.sampleRate)
  }

  release(): void {
    if (this.processor) {
      this.processor.onaudioprocess = null
      this.processor.disconnect()
    }
    this.stream?.getTracks().forEach((track) => track.stop())
    void this.context?.close().catch(() => {})
    this.processor = undefined
    this.stream = undefined
    this.context = undefined
  }
}
