import { defineConfig } from '@playwright/test'

// QUORIL_E2E_BASE_URL points the tests at an already running server (for example the reference
// service serving ui/dist); without it the built interface is served by `vite preview`.
const externalBaseUrl = process.env.QUORIL_E2E_BASE_URL
const PREVIEW_URL = 'http://127.0.0.1:4173'

export default defineConfig({
  testDir: 'e2e',
  // A test that signs in several users on a busy machine needs a minute.
  timeout: 60_000,
  // Two spec files at a time, each with its own service. The test suite (scripts/test) runs a
  // failed test once more; the report still names it, as flaky (e2e/failure-digest.ts).
  fullyParallel: false,
  workers: 2,
  reporter: [[process.env.CI ? 'line' : 'list'], ['./e2e/failure-digest.ts']],
  use: {
    baseURL: externalBaseUrl ?? PREVIEW_URL,
    browserName: 'chromium',
    headless: true,
    launchOptions: {
      executablePath: process.env.QUORIL_CHROMIUM ?? '/usr/bin/chromium',
      args: [
        '--no-sandbox',
        '--disable-gpu',
        '--disable-background-networking',
        '--disable-component-update',
        '--disable-sync',
        '--no-first-run',
      ],
    },
  },
  webServer: externalBaseUrl
    ? undefined
    : {
        command: 'npx vite preview --host 127.0.0.1 --port 4173 --strictPort',
        url: PREVIEW_URL,
        reuseExistingServer: !process.env.CI,
        timeout: 60_000,
      },
})
