// Calls between two (or three) users in separate browser contexts against the real service,
// with Chromium's fake camera and microphone. No media server runs here: the interface is built
// with VITE_RTC_STAND_IN=true, whose stand-in room (rtc/stand-in-room.ts) joins the room named
// in the service's real access token and learns who else is there from the relay below.
import { execFileSync } from 'node:child_process'
import { createHash } from 'node:crypto'
import { existsSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import path from 'node:path'
import { expect as baseExpect, test, type Browser, type Page } from '@playwright/test'
import { signInToken, useReferenceService } from './reference-service'
import { DEMO, messageRow, row } from './signed-in'

// Three browsers with fake devices on a shared two-core machine are slow to settle.
const expect = baseExpect.configure({ timeout: 20_000 })
test.describe.configure({ timeout: 180_000 })

const uiDir = path.resolve(import.meta.dirname, '..')
const standInDist = path.join(uiDir, 'dist-rtc-stand-in')
const secretFile = path.join(mkdtempSync(path.join(tmpdir(), 'quoril-rtc-')), 'livekit-secret')
writeFileSync(secretFile, 'e2e-livekit-secret-0123456789abcdefghij\n')

test.use({
  launchOptions: {
    executablePath: process.env.QUORIL_CHROMIUM ?? '/usr/bin/chromium',
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--no-first-run',
      '--use-fake-device-for-media-stream',
      '--use-fake-ui-for-media-stream',
    ],
  },
})

/**
 * A hash of all the stand-in build is made from: every interface file outside the browser tests
 * (sources, settings, the lock file that fixes the packages) and the build's own variable.
 */
function standInInputs(): string {
  const hash = createHash('sha256').update('VITE_RTC_STAND_IN=true\n')
  const files = execFileSync('git', ['ls-files', '-co', '--exclude-standard', '-z', '--', '.'], {
    cwd: uiDir,
    encoding: 'utf8',
  })
    .split('\0')
    .filter(
      (file) => file && !/^(e2e|dist[^/]*)\//.test(file) && existsSync(path.join(uiDir, file)),
    )
    .sort()
  for (const file of files) hash.update(`${file}\0`).update(readFileSync(path.join(uiDir, file)))
  return hash.digest('hex')
}

// The stand-in build takes a minute of both cores: it is made again only when what it is made
// from changed since the last one (a stamp beside it says from what). QUORIL_E2E_RTC_BUILT=1
// reuses whatever build is there.
// Playwright reads the fixtures a hook uses from its first parameter; this one uses none.
// eslint-disable-next-line no-empty-pattern
test.beforeAll(async ({}, info) => {
  if (process.env.QUORIL_E2E_RTC_BUILT === '1') return
  const stamp = path.join(standInDist, '.inputs')
  const inputs = standInInputs()
  if (existsSync(stamp) && readFileSync(stamp, 'utf8') === inputs) return
  info.setTimeout(900_000)
  execFileSync('npx', ['vite', 'build', '--outDir', standInDist, '--emptyOutDir'], {
    cwd: uiDir,
    env: { ...process.env, VITE_RTC_STAND_IN: 'true' },
    stdio: 'ignore',
  })
  writeFileSync(stamp, inputs)
})

const service = useReferenceService([
  '--ui',
  standInDist,
  '--livekit-url',
  'ws://127.0.0.1:7880',
  '--livekit-api-key',
  'e2e-key',
  '--livekit-secret-file',
  secretFile,
])

// Who is in which stand-in room, and the page each participant is on.
interface Member {
  page: Page
  name: string
}
const rooms = new Map<string, Map<string, Member>>()

function announce(room: string, except: string, news: object) {
  for (const [identity, member] of rooms.get(room) ?? []) {
    if (identity === except) continue
    void member.page
      .evaluate((detail) => window.dispatchEvent(new CustomEvent('rtc-stand-in', { detail })), {
        room,
        ...news,
      })
      .catch(() => {})
  }
}

type RelayMessage = { type: 'join' | 'leave'; room: string; identity: string; name?: string }

async function openAs(browser: Browser, mobile: string): Promise<Page> {
  const token = await signInToken(service.baseUrl, mobile)
  const context = await browser.newContext({
    viewport: { width: 1200, height: 800 },
    permissions: ['microphone', 'camera'],
  })
  await context.exposeBinding('__rtcStandIn', ({ page }, message: RelayMessage) => {
    const members = rooms.get(message.room) ?? new Map<string, Member>()
    rooms.set(message.room, members)
    if (message.type === 'leave') {
      members.delete(message.identity)
      announce(message.room, message.identity, { type: 'left', identity: message.identity })
      return []
    }
    const present = [...members].map(([identity, m]) => ({ identity, name: m.name }))
    members.set(message.identity, { page, name: message.name ?? '' })
    announce(message.room, message.identity, {
      type: 'joined',
      identity: message.identity,
      name: message.name,
    })
    return present
  })
  await context.addInitScript((value) => {
    const entry = { value, expire: Date.now() + 3600_000 }
    window.localStorage.setItem('IM_AUTH_TOKEN', JSON.stringify(entry))
  }, token)
  const page = await context.newPage()
  await page.clock.install()
  await page.goto(`${service.baseUrl}/message`)
  await expect(page.locator('.talk-item').first()).toBeVisible()
  return page
}

const callWindow = (page: Page) => page.locator('.rtc-call__window')
const timer = (page: Page) => callWindow(page).locator('.rtc-call__timer')

async function placeCall(page: Page, peer: string, media: '语音通话' | '视频通话') {
  await row(page, peer).click()
  await page.locator('.chat-header__call', { hasText: media }).click()
}

async function shoot(page: Page, name: string) {
  for (const mode of ['light', 'dark']) {
    await page.evaluate((m) => document.documentElement.setAttribute('theme-mode', m), mode)
    await page.screenshot({ path: test.info().outputPath(`${name}-${mode}.png`) })
  }
  await page.evaluate(() => document.documentElement.setAttribute('theme-mode', 'light'))
}

test('a video call is answered, held, minimised and hung up; both see its line', async ({
  browser,
}) => {
  const caller = await openAs(browser, DEMO.liMing)
  const callee = await openAs(browser, DEMO.wangFang)

  await placeCall(caller, '王芳', '视频通话')
  await expect(callWindow(caller)).toContainText('等待对方接听…')
  await expect(callWindow(caller).locator('video.rtc-local-preview')).toBeAttached()
  await shoot(caller, 'connecting')

  await expect(callWindow(callee)).toContainText('视频来电')
  await expect(callWindow(callee)).toContainText('邀请你进行视频通话')
  await expect(callWindow(callee).getByRole('button', { name: '最小化' })).toHaveCount(0)
  await shoot(callee, 'incoming')
  await callWindow(callee).getByRole('button', { name: '接听' }).click()

  await expect(timer(callee)).toHaveText(/^\d\d:\d\d$/)
  await expect(timer(caller)).toHaveText(/^\d\d:\d\d$/)
  await expect(callWindow(caller)).not.toContainText('等待对方接听…')
  await caller.clock.fastForward(65_000)
  await expect(timer(caller)).toHaveText(/^01:0\d$/)
  await shoot(caller, 'in-call')

  await callWindow(caller).getByRole('button', { name: '最小化' }).click()
  const mini = caller.locator('.rtc-mini')
  await expect(mini).toBeVisible()
  await expect(callWindow(caller)).toHaveCount(0)
  await shoot(caller, 'mini-window')
  await mini.getByRole('button', { name: '恢复' }).click()
  await expect(callWindow(caller)).toBeVisible()

  await callWindow(caller).locator('.rtc-call__btn--hangup').click()
  await expect(callWindow(caller)).toHaveCount(0)
  await expect(callWindow(callee)).toHaveCount(0)
  await expect(callee.getByText('对方已离开，通话结束')).toBeVisible()

  await expect(messageRow(caller, '视频通话 · 通话时长').locator('.call-line')).toBeVisible()
  await row(callee, '李明').click()
  await expect(messageRow(callee, '视频通话 · 通话时长')).toHaveCount(1)
})

test('a call to a user already in a call ends as busy on both sides', async ({ browser }) => {
  const first = await openAs(browser, DEMO.zhangWei)
  const busy = await openAs(browser, DEMO.wangFang)
  const caller = await openAs(browser, DEMO.liMing)

  await placeCall(first, '王芳', '语音通话')
  await expect(callWindow(busy)).toContainText('语音来电')

  await placeCall(caller, '王芳', '语音通话')
  await expect(caller.getByText('对方忙线中').first()).toBeVisible()
  await expect(callWindow(caller)).toHaveCount(0)
  await expect(messageRow(caller, '语音通话 · 对方忙线中')).toBeVisible()
  await expect(busy.getByText('已取消当前来电')).toBeVisible()
  await expect(callWindow(busy)).toContainText('邀请你进行语音通话')
  await expect(row(busy, '李明')).toContainText('语音通话 · 已取消')
})

test('an unanswered call times out for both and leaves one line', async ({ browser }) => {
  const caller = await openAs(browser, DEMO.liMing)
  const callee = await openAs(browser, DEMO.liuYang)

  await placeCall(caller, '刘洋', '语音通话')
  await expect(callWindow(caller)).toContainText('等待对方接听…')
  await expect(callWindow(callee)).toContainText('语音来电')
  await Promise.all([caller.clock.fastForward(46_000), callee.clock.fastForward(46_000)])
  await expect(callWindow(caller)).toHaveCount(0)
  await expect(callWindow(callee)).toHaveCount(0)

  await expect(messageRow(caller, '语音通话 · 未接听')).toHaveCount(1)
  await row(callee, '李明').click()
  await expect(messageRow(callee, '语音通话 · 未接听')).toHaveCount(1)
})
