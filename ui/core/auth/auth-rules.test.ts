import { describe, expect, it } from 'vitest'
import { isMobile, mobileRule, safeRedirect } from './auth-rules'

describe('mobile number rule', () => {
  it.each([
    ['13800000001', true],
    ['19999999999', true],
    ['23800000001', false],
    ['1380000000', false],
    ['138000000012', false],
    ['1380000000a', false],
    [' 13800000001', false],
    ['', false],
  ])('%j → %s', (text, valid) => {
    expect(isMobile(text)).toBe(valid)
  })

  it('tells an empty number from a malformed one', () => {
    const check = (value: string) => {
      const result = (mobileRule.validator as (rule: unknown, value: string) => unknown)({}, value)
      return result instanceof Error ? result.message : result
    }
    expect(check('')).toBe('请输入手机号')
    expect(check('1380000000')).toBe('手机号格式不正确')
    expect(check('13800000001')).toBe(true)
  })
})

describe('redirect after sign-in', () => {
  it.each([
    ['/note', '/note'],
    ['/message?id=3#x', '/message?id=3#x'],
    ['/', '/'],
    ['https://example.com', '/'],
    ['//example.com', '/'],
    ['/\\example.com', '/'],
    ['/\t/example.com', '/'],
    ['note', '/'],
    ['javascript:alert(1)', '/'],
    ['', '/'],
    [undefined, '/'],
    [['/note'], '/'],
  ])('%j → %s', (value, target) => {
    expect(safeRedirect(value)).toBe(target)
  })
})
