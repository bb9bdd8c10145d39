import { beforeEach, describe, expect, it } from 'vitest'
import { createMemoryHistory } from 'vue-router'
import { setToken } from './core/auth-token'
import { createFeatureRouter } from './features'

async function land(path: string): Promise<string> {
  const router = createFeatureRouter(createMemoryHistory())
  await router.push(path)
  return router.currentRoute.value.fullPath
}

beforeEach(() => localStorage.clear())

describe('sign-in guard', () => {
  it.each([
    ['/', '/auth/login?redirect=/message'],
    ['/contact', '/auth/login?redirect=/contact/friend'],
    ['/message?x=1#top', '/auth/login?redirect=/message?x%3D1%23top'],
    ['/settings', '/auth/login?redirect=/settings/detail'],
    ['/example', '/example'],
    ['/auth', '/auth/register'],
    ['/auth/login', '/auth/login'],
    ['/no/such/page', '/no/such/page'],
  ])('signed out, %s lands on %s', async (from, to) => {
    expect(decodeURIComponent(await land(from))).toBe(decodeURIComponent(to))
  })

  it.each([
    ['/auth/login', '/message'],
    ['/auth/register', '/auth/register'],
    ['/auth/forget', '/auth/forget'],
    ['/contact', '/contact/friend'],
    ['/note', '/note'],
  ])('signed in, %s lands on %s', async (from, to) => {
    setToken('t', 60)
    expect(await land(from)).toBe(to)
  })

  it('matches trailing slashes strictly', async () => {
    setToken('t', 60)
    const router = createFeatureRouter(createMemoryHistory())
    await router.push('/note/')
    expect(router.currentRoute.value.name).toBe('404 NotFound')
  })
})
