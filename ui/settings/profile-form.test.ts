import { describe, expect, it } from 'vitest'
import { maskMobile } from './mobile-mask'
import { emptyProfile, profileFromDetail, profileUpdate, type ProfileForm } from './profile-form'

describe('mobile number masking', () => {
  it.each([
    ['13800138000', '138****8000'],
    ['+86 13800138000', '+86 138****8000'],
    ['1380013800', '1380013800'],
    ['138 0013 8000', '138 0013 8000'],
    ['', ''],
    ['a13800138000b13900139000', 'a138****8000b13900139000'],
  ])('%s → %s', (text, shown) => expect(maskMobile(text)).toBe(shown))
})

describe('profile form', () => {
  const form = (changes: Partial<ProfileForm>): ProfileForm => ({
    ...emptyProfile(),
    nickname: '小明',
    ...changes,
  })

  it.each([
    ['a nickname of spaces', { nickname: '   ' }, '昵称不能为空'],
    ['a signature over 500', { motto: '签'.repeat(501) }, '个性签名文字长度不能超过500'],
  ])('refuses %s', (_name, changes, warning) => {
    expect(profileUpdate(form(changes))).toEqual({ warning })
  })

  it('sends the trimmed nickname and a signature of exactly 500', () => {
    const request = profileUpdate(form({ nickname: '  小明 ', motto: '签'.repeat(500) }))
    expect(request).toMatchObject({ nickname: '小明', motto: '签'.repeat(500) })
  })

  it('sends the birthday as the service had it, none when it had none, null once cleared', () => {
    const fromService = (birthday: unknown) =>
      profileFromDetail({ nickname: '小明', birthday } as never)
    expect(profileUpdate(fromService(''))).not.toHaveProperty('birthday')
    expect(profileUpdate(fromService(null))).not.toHaveProperty('birthday')
    expect(profileUpdate(fromService('1990-01-02'))).toHaveProperty('birthday', '1990-01-02')
    expect(profileUpdate({ ...fromService('1990-01-02'), birthday: null })).toHaveProperty(
      'birthday',
      null,
    )
  })

  it('reads a partial or malformed detail reply as an empty form', () => {
    expect(profileFromDetail({ gender: '2', nickname: 5 } as never)).toEqual(emptyProfile())
  })
})
