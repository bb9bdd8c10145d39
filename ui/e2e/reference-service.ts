// Starts a private instance of the reference service (fresh data directory, demo accounts with a
// known password) serving the built interface, for tests that need the real peer.
import { spawn, type ChildProcess } from 'node:child_process'
import { existsSync, mkdtempSync, rmSync } from 'node:fs'
import { createServer } from 'node:net'
import { tmpdir } from 'node:os'
import path from 'node:path'
import { constants, publicEncrypt } from 'node:crypto'
import { test } from '@playwright/test'

const repoRoot = path.resolve(import.meta.dirname, '..', '..')
export const serviceBinary =
  process.env.QUORIL_SERVICE_BIN ?? path.join(repoRoot, 'build/debug/service/quoril-service')
export const serviceAvailable = existsSync(serviceBinary)
export const DEMO_PASSWORD = 'quoril-e2e-demo'
export const DEMO_MOBILE = '13800000001'

export function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer()
    server.once('error', reject)
    server.listen(0, '127.0.0.1', () => {
      const address = server.address()
      server.close(() => resolve(typeof address === 'object' && address ? address.port : 0))
    })
  })
}

export interface RunningService {
  baseUrl: string
  /** The instance's --data directory (storage writers such as injection-store.ts use it). */
  dataDir: string
  /** Stops the process and keeps its data until `resume`: the service is down meanwhile. */
  halt(): Promise<void>
  /** Starts a halted service again on the same port and data. */
  resume(): Promise<void>
  stop(): Promise<void>
}

/** How much of a service's output a failure shows: its end, where a crash or a report is. */
const OUTPUT_KEPT = 8000

interface Launched {
  child: ChildProcess
  /** The end of what the process wrote to stdout and stderr so far (the last OUTPUT_KEPT chars). */
  output(): string
}

async function launch(port: number, dataDir: string, extraArgs: string[]): Promise<Launched> {
  const child: ChildProcess = spawn(
    serviceBinary,
    [
      '--listen',
      `127.0.0.1:${port}`,
      '--data',
      dataDir,
      '--ui',
      path.join(repoRoot, 'ui/dist'),
      '--seed',
      'demo',
      '--demo-password',
      DEMO_PASSWORD,
      '--password-hash',
      'minimal',
      '--dev',
      ...extraArgs,
    ],
    { stdio: ['ignore', 'pipe', 'pipe'] },
  )
  let output = ''
  const keep = (chunk: unknown) => (output = (output + String(chunk)).slice(-OUTPUT_KEPT))
  child.stdout?.on('data', keep)
  child.stderr?.on('data', keep)

  const deadline = Date.now() + 20_000
  for (;;) {
    if (child.exitCode !== null) throw new Error(`service exited early:\n${output}`)
    try {
      if ((await fetch(`http://127.0.0.1:${port}/settings.js`)).ok)
        return { child, output: () => output }
    } catch {
      // not listening yet
    }
    if (Date.now() > deadline) {
      child.kill('SIGTERM')
      throw new Error(`service did not start within 20 s:\n${output}`)
    }
    await new Promise((resolve) => setTimeout(resolve, 100))
  }
}

/**
 * Stops the process and fails when it did not end cleanly: a crash, or a sanitizer's report in a
 * sanitizer build, shows here with the end of what the service wrote.
 */
async function terminate({ child, output }: Launched): Promise<void> {
  if (child.exitCode === null && child.signalCode === null) {
    const exited = new Promise((resolve) => child.once('exit', resolve))
    child.kill('SIGTERM')
    await exited
  }
  if (child.exitCode !== 0) {
    const how = child.signalCode ?? `code ${child.exitCode}`
    throw new Error(`the service ended with ${how}:\n${output()}`)
  }
}

export async function startService(extraArgs: string[] = []): Promise<RunningService> {
  const port = await freePort()
  const dataDir = mkdtempSync(path.join(tmpdir(), 'quoril-e2e-'))
  let service = await launch(port, dataDir, extraArgs)
  return {
    baseUrl: `http://127.0.0.1:${port}`,
    dataDir,
    halt: () => terminate(service),
    async resume() {
      service = await launch(port, dataDir, extraArgs)
    },
    async stop() {
      try {
        await terminate(service)
      } finally {
        rmSync(dataDir, { recursive: true, force: true })
      }
    },
  }
}

/** Signs a demo account in over the API, encrypting the password the way the sign-in view does. */
export async function signInToken(baseUrl: string, mobile = DEMO_MOBILE): Promise<string> {
  const script = await (await fetch(`${baseUrl}/settings.js`)).text()
  const pem = /"rsaPublicKey"\s*:\s*("(?:[^"\\]|\\.)*")/.exec(script)?.[1]
  if (!pem) throw new Error('the service publishes no RSA public key')
  const password = publicEncrypt(
    { key: JSON.parse(pem) as string, padding: constants.RSA_PKCS1_PADDING },
    Buffer.from(DEMO_PASSWORD),
  ).toString('base64')
  const reply = await fetch(`${baseUrl}/api/v1/auth/login`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ mobile, password, platform: 'web' }),
  })
  const body = (await reply.json()) as { access_token?: string; message?: string }
  if (!reply.ok || !body.access_token) throw new Error(`sign-in failed: ${body.message}`)
  return body.access_token
}

/**
 * Gives the test file its own service instance, started before its first test and stopped
 * after its last; the file is skipped when the service has not been built.
 */
export function useReferenceService(extraArgs: string[] = []): RunningService {
  test.skip(!serviceAvailable, `reference service not built (${serviceBinary}); build it first`)
  let running: RunningService | undefined
  test.beforeAll(async () => {
    running = await startService(extraArgs)
  })
  test.afterAll(async () => {
    await running?.stop()
  })
  // Contexts a test opens on the shared browser outlive it unless closed, and the browser lives
  // as long as its worker: every page left open keeps its socket and its animations going (an
  // idle signed-in page costs Chromium close to half a core) and slows every test that follows.
  test.afterEach(async ({ browser }) => {
    await Promise.all(browser.contexts().map((context) => context.close()))
  })
  const current = () => {
    if (!running) throw new Error('the reference service is not running')
    return running
  }
  return {
    get baseUrl() {
      return current().baseUrl
    },
    get dataDir() {
      return current().dataDir
    },
    halt: () => current().halt(),
    resume: () => current().resume(),
    stop: () => current().stop(),
  }
}
