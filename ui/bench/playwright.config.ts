// The interface benchmarks: the e2e browser and server settings, but only *.bench.ts files and
// room for long measurements.
import { fileURLToPath } from 'node:url'
import { defineConfig } from '@playwright/test'
import base from '../playwright.config'

const uiRoot = fileURLToPath(new URL('..', import.meta.url))
const server = Array.isArray(base.webServer) ? undefined : base.webServer

export default defineConfig({
  ...base,
  testDir: '.',
  testMatch: /.*\.bench\.ts$/,
  timeout: 300_000,
  reporter: 'line',
  // The preview server serves ui/dist, so it must start in ui/.
  webServer: server ? { ...server, cwd: uiRoot } : undefined,
})
