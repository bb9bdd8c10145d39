// The working day of memory-soak.bench.ts in the desktop shell: the real shell binary under Xvfb,
// driven through WebKitWebDriver, receives 50,000 messages (SOAK_MESSAGES) from the real service
// while the user switches conversations, scrolls back through history and the connection drops
// now and then. After the first 1,000 messages and at the end: the summed PSS of the shell's
// processes (the shell, its web process and its network process). Goal: PSS ≤ 1.3×.
//
// WebKit gives a page no reading of its JavaScript heap (no performance.memory, and the
// inspector's heap snapshots need a remote inspector the shipped shell does not run), so this
// reports PSS only; the web process holds the heap, so a growing heap shows up there.
//
// Runs only when QUORIL_SHELL_AUTOMATION_BIN names a shell built with automation (a debug build:
// shipped builds refuse --automation); shell/bench/soak.sh sets it.
import { writeFileSync } from 'node:fs'
import { test } from '@playwright/test'
import {
  serviceAvailable,
  serviceBinary,
  signInToken,
  startService,
} from '../e2e/reference-service'
import { DEMO } from '../e2e/signed-in'
import { processMemory } from './proc-memory'
import {
  RECONNECT_EVERY,
  round,
  runSoakDay,
  SCROLL_EVERY,
  SOAK_SERVICE_ARGS,
  WARM_UP,
} from './soak-day'
import { commandName, WebKitDriver } from './webkit-driver'

const shellBinary = process.env.QUORIL_SHELL_AUTOMATION_BIN

interface Figures {
  messages: number
  pssMb: number
  dirtyMb: number
  byProcess: string
  openRecords: number
}

// Keeps the page's live socket in `window.__soakSocket`: WebDriver has no script that runs before
// the page's own, so the socket is caught at its next send (an acknowledgement or a heartbeat).
const TRAP_SOCKET = `
  if (!window.__soakSocketTrap) {
    window.__soakSocketTrap = true
    const send = WebSocket.prototype.send
    WebSocket.prototype.send = function (data) {
      window.__soakSocket = this
      return send.call(this, data)
    }
  }
  return true`

/** What the user does between two batches of arriving messages. */
async function act(driver: WebKitDriver, batch: number) {
  await driver.execute(
    `const rows = document.querySelectorAll('.talk-item')
     rows[arguments[0] % Math.max(rows.length, 1)]?.click()
     return true`,
    batch,
  )
  await driver.until(`return document.querySelector('.message-row') !== null`)
  if (batch % SCROLL_EVERY === 0) {
    // Back through history (the list loads older pages as it nears its top), then to the end.
    await driver.executeAsync(
      `const done = arguments[arguments.length - 1]
       const list = document.querySelector('.message-list')
       const scroller = list && [list, ...list.querySelectorAll('*')].find(
         (el) => el.scrollHeight > el.clientHeight + 1 && getComputedStyle(el).overflowY !== 'visible')
       if (!scroller) return done(false)
       let step = 0
       const up = () => {
         scroller.scrollTop -= 2000
         if (++step < 5) return setTimeout(up, 60)
         setTimeout(() => { scroller.scrollTop = scroller.scrollHeight; done(true) }, 300)
       }
       up()`,
    )
  }
  if (batch % RECONNECT_EVERY === 0) {
    // The network drops the socket; the interface comes back by itself.
    await driver.execute(`window.__soakSocket?.close(4000, 'soak'); return true`)
  }
}

async function measure(driver: WebKitDriver, messages: number): Promise<Figures> {
  const processes = driver.shellProcesses()
  const each = processes.map((pid) => {
    const { pssKb, privateDirtyKb } = processMemory(pid)
    return { name: commandName(pid), pss: pssKb, dirty: privateDirtyKb }
  })
  const openRecords = await driver.execute<number>(
    `return Number(document.querySelector('.message-list')?.getAttribute('data-records') ?? 0)`,
  )
  return {
    messages,
    pssMb: each.reduce((sum, p) => sum + p.pss, 0) / 1024,
    dirtyMb: each.reduce((sum, p) => sum + p.dirty, 0) / 1024,
    byProcess: each.map((p) => `${p.name} ${round(p.pss / 1024)}`).join(', '),
    openRecords,
  }
}

test('a working day of messages in the desktop shell', async () => {
  test.skip(!shellBinary, 'QUORIL_SHELL_AUTOMATION_BIN not set (shell/bench/soak.sh sets it)')
  test.skip(!serviceAvailable, `reference service not built (${serviceBinary})`)
  test.setTimeout(3 * 3600_000)
  const service = await startService(SOAK_SERVICE_ARGS)
  let driver: WebKitDriver | undefined
  try {
    // The shell reads the service's own settings, as a deployment's settings.js would point it.
    const settings = await (await fetch(`${service.baseUrl}/settings.js`)).text()
    const settingsFile = `${service.dataDir}/shell-settings.js`
    writeFileSync(settingsFile, settings)
    const home = `${service.dataDir}/shell-home`
    driver = await WebKitDriver.start({
      ...process.env,
      QUORIL_SETTINGS_JS: settingsFile,
      XDG_DATA_HOME: `${home}/data`,
      XDG_CACHE_HOME: `${home}/cache`,
      XDG_CONFIG_HOME: `${home}/config`,
    })
    await driver.open(shellBinary!)
    await driver.until(`return document.readyState === 'complete'`)
    // The window fills the screen, as the browser soak's 1200×800 page does.
    await driver.executeAsync(
      `const done = arguments[arguments.length - 1]
       window.__QUORIL__.invoke('plugin:window|toggle_maximize').then(done, done)`,
    )
    const token = await signInToken(service.baseUrl, DEMO.liMing)
    await driver.execute(
      `localStorage.setItem('IM_AUTH_TOKEN', JSON.stringify({ value: arguments[0], expire: Date.now() + 86400000 }))
       location.replace('/message')
       return true`,
      token,
    )
    await driver.until(`return document.querySelector('.talk-item') !== null`, 60_000)
    await driver.execute(TRAP_SOCKET)

    const figures: Figures[] = []
    const conversations = await runSoakDay(service.baseUrl, {
      act: (batch) => act(driver!, batch),
      measure: async (sent) => {
        figures.push(await measure(driver!, sent))
        const last = figures.at(-1)!
        console.log(
          `${String(sent).padStart(6)} messages: shell PSS ${round(last.pssMb)} MB (${last.byProcess}), private dirty ${round(last.dirtyMb)} MB, ${last.openRecords} records open`,
        )
      },
    })
    const first = figures.find((entry) => entry.messages === WARM_UP) ?? figures[0]!
    const end = figures.at(-1)!
    console.log(
      `\nshell, over ${conversations} conversations, ${first.messages} → ${end.messages} messages:`,
    )
    console.log(`  shell PSS       ${(end.pssMb / first.pssMb).toFixed(2)}× (goal ≤ 1.3×)`)
    // PSS splits shared pages among every process mapping them, so another WebKit or Chromium
    // starting or ending on the machine between the two points moves it; the written pages of
    // the shell's own processes do not move with them.
    console.log(`  private dirty   ${(end.dirtyMb / first.dirtyMb).toFixed(2)}×`)
  } finally {
    await driver?.stop()
    await service.stop()
  }
})
