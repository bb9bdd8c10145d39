import type { FormItemRule } from 'naive-ui'
import { describe, expect, it } from 'vitest'
import { passwordRules } from './security-rules'

/** The first message the field's rules give for `value`, or '' when they all pass. */
function complaint(rules: FormItemRule | FormItemRule[] | undefined, value: string): string {
  for (const rule of ([] as FormItemRule[]).concat(rules ?? [])) {
    if (rule.required && value === '') return String(rule.message)
    const verdict = rule.validator?.(rule, value, () => {}, {}, {})
    if (verdict instanceof Error) return verdict.message
  }
  return ''
}

describe('password change rules', () => {
  const form = { new_password: 'Secret-1' }
  const rules = passwordRules(form)

  it.each([
    ['old_password', '', '登录密码不能为空！'],
    ['new_password', '', '新密码不能为空！'],
    ['new_password2', '', '确认密码不能为空！'],
    ['new_password2', 'secret-1', '两次密码填写不一致！'],
    ['new_password2', 'Secret-1', ''],
  ])('%s = "%s" → "%s"', (field, value, message) => {
    expect(complaint(rules[field] as FormItemRule[], value)).toBe(message)
  })

  it('compares with the new password as it is now', () => {
    form.new_password = 'changed-2'
    expect(complaint(rules.new_password2 as FormItemRule[], 'Secret-1')).toBe(
      '两次密码填写不一致！',
    )
    expect(complaint(rules.new_password2 as FormItemRule[], 'changed-2')).toBe('')
  })
})
