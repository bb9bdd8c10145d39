import { expect, test } from '@playwright/test'
import { signInToken, useReferenceService } from './reference-service'

// A refresh window as long as the lifetime: every authorised reply hands out a new token.
const service = useReferenceService(['--token-ttl', '3600', '--token-refresh-window', '3600'])

test('a token refreshed by the service replaces the stored one', async ({ page }) => {
  const original = await signInToken(service.baseUrl)
  await page.addInitScript((value) => {
    if (window.sessionStorage.getItem('e2e-token-seeded')) return
    window.sessionStorage.setItem('e2e-token-seeded', '1')
    window.localStorage.setItem('IM_AUTH_TOKEN', JSON.stringify({ value, expire: null }))
  }, original)
  await page.goto(`${service.baseUrl}/message`)

  const stored = () =>
    page.evaluate(() => JSON.parse(localStorage.getItem('IM_AUTH_TOKEN') ?? 'null'))
  await expect.poll(async () => (await stored())?.value).not.toBe(original)
  const entry = await stored()
  expect(entry.value).not.toBe('')
  // Stored with the lifetime the service announced, not without expiry.
  expect(entry.expire).toBeGreaterThan(Date.now() + 3000 * 1000)
  expect(entry.expire).toBeLessThanOrEqual(Date.now() + 3600 * 1000 + 5000)
})
