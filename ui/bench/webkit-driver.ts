// A W3C WebDriver client for the desktop shell: starts WebKitWebDriver on its own X server and
// session bus, so the shell it launches (and that shell's web and network processes) are all
// descendants of one process the benchmark owns.
import { spawn, type ChildProcess } from 'node:child_process'
import { readFileSync } from 'node:fs'
import { freePort } from '../e2e/reference-service'
import { descendants } from './proc-memory'

export function commandName(pid: number): string {
  try {
    return readFileSync(`/proc/${pid}/comm`, 'utf8').trim()
  } catch {
    return ''
  }
}

export class WebKitDriver {
  private session = ''

  private constructor(
    private readonly base: string,
    private readonly child: ChildProcess,
  ) {}

  /** WebKitWebDriver under `xvfb-run` (screen `width`×`height`) and `dbus-run-session`. */
  static async start(env: NodeJS.ProcessEnv, width = 1280, height = 800): Promise<WebKitDriver> {
    const port = await freePort()
    const child = spawn(
      'xvfb-run',
      [
        '-a',
        '-s',
        `-screen 0 ${width}x${height}x24`,
        'dbus-run-session',
        '--',
        '/usr/bin/WebKitWebDriver',
        `--port=${port}`,
      ],
      { env, stdio: 'ignore', detached: true },
    )
    const driver = new WebKitDriver(`http://127.0.0.1:${port}`, child)
    const deadline = Date.now() + 30_000
    for (;;) {
      if (child.exitCode !== null) throw new Error('WebKitWebDriver exited before it was ready')
      try {
        const status = (await driver.request('GET', '/status')) as { ready?: boolean }
        if (status.ready) return driver
      } catch {
        // not listening yet
      }
      if (Date.now() > deadline) {
        await driver.stop()
        throw new Error('WebKitWebDriver did not become ready within 30 s')
      }
      await new Promise((resolve) => setTimeout(resolve, 200))
    }
  }

  /** Launches the shell `binary` with the flag that lets the driver control its window. */
  async open(binary: string): Promise<void> {
    const reply = (await this.request('POST', '/session', {
      capabilities: {
        alwaysMatch: { 'webkitgtk:browserOptions': { binary, args: ['--automation'] } },
      },
    })) as { sessionId: string }
    this.session = reply.sessionId
  }

  /** Runs `script` (a function body; `arguments` holds `args`) in the page. */
  execute<T>(script: string, ...args: unknown[]): Promise<T> {
    return this.request('POST', `/session/${this.session}/execute/sync`, {
      script,
      args,
    }) as Promise<T>
  }

  /** Like `execute`, for a script that calls its last argument with the result. */
  executeAsync<T>(script: string, ...args: unknown[]): Promise<T> {
    return this.request('POST', `/session/${this.session}/execute/async`, {
      script,
      args,
    }) as Promise<T>
  }

  /** Polls `script` until it answers true. */
  async until(script: string, timeoutMs = 30_000): Promise<void> {
    const deadline = Date.now() + timeoutMs
    while (!(await this.execute<boolean>(script))) {
      if (Date.now() > deadline) throw new Error(`timed out waiting for: ${script}`)
      await new Promise((resolve) => setTimeout(resolve, 100))
    }
  }

  /** The shell's process tree: the process the driver launched and everything below it. */
  shellProcesses(): number[] {
    const root = descendants(this.child.pid!).find((pid) => commandName(pid) === 'QuorilIM')
    return root === undefined ? [] : [root, ...descendants(root)]
  }

  async stop(): Promise<void> {
    if (this.session) {
      await this.request('DELETE', `/session/${this.session}`).catch(() => undefined)
      this.session = ''
    }
    if (this.child.exitCode === null) {
      const exited = new Promise((resolve) => this.child.once('exit', resolve))
      // The whole group: xvfb-run, its X server, the bus and the driver.
      process.kill(-this.child.pid!, 'SIGTERM')
      await exited
    }
  }

  private async request(method: string, path: string, body?: unknown): Promise<unknown> {
    const reply = await fetch(`${this.base}${path}`, {
      method,
      headers: { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    })
    const { value } = (await reply.json()) as { value: unknown }
    if (value && typeof value === 'object' && 'error' in value) {
      const { error, message } = value as { error: string; message?: string }
      throw new Error(`webdriver ${path}: ${error}: ${message ?? ''}`)
    }
    return value
  }
}
