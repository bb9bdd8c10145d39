// Input rules of the sign-in, registration and reset forms.
import type { FormItemRule } from 'naive-ui'

const MOBILE = /^1[0-9]{10}$/

export function isMobile(text: string): boolean {
  return MOBILE.test(text)
}

/**
 * Where to go after signing in: only a path of this application. "//host" and "/\host" are read
 * by browsers as another site, and control characters are dropped by URL parsers, which can turn
 * an innocent-looking path into one of those.
 */
export function safeRedirect(value: unknown): string {
  if (typeof value !== 'string' || !value.startsWith('/')) return '/'
  // eslint-disable-next-line no-control-regex -- control characters are exactly what is refused
  if (/[\\\u0000-\u001f\u007f]/.test(value) || value.startsWith('//')) return '/'
  return value
}

/** Registration and reset: an empty number and a malformed one get different messages. */
export const mobileRule: FormItemRule = {
  trigger: ['blur', 'input'],
  validator: (_rule, value: unknown) => {
    const text = typeof value === 'string' ? value : ''
    if (text === '') return new Error('请输入手机号')
    return isMobile(text) ? true : new Error('手机号格式不正确')
  },
}
