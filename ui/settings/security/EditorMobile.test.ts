import { flushPromises, mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { fetchCommonSendSms } from '@/core/api'
import { ApiError } from '@/core/api-error'
import EditorMobile from './EditorMobile.vue'

vi.mock('@/core/api', () => ({ fetchCommonSendSms: vi.fn() }))

const input = (placeholder: string) =>
  document.body.querySelector<HTMLInputElement>(`input[placeholder="${placeholder}"]`)!
const codeButton = () => document.body.querySelector<HTMLButtonElement>('.sms-code-button')!

async function type(placeholder: string, value: string) {
  const field = input(placeholder)
  field.value = value
  field.dispatchEvent(new Event('input'))
  await flushPromises()
}

async function sendCode() {
  codeButton().click()
  await flushPromises()
}

beforeEach(() => {
  localStorage.clear()
  setActivePinia(createPinia())
  vi.useFakeTimers({ now: new Date('2026-03-01T08:00:00Z') })
  window.$message = { success: vi.fn(), warning: vi.fn(), error: vi.fn() } as never
})
afterEach(() => {
  document.body.innerHTML = ''
  vi.useRealTimers()
  vi.mocked(fetchCommonSendSms).mockReset()
})

describe('changing the mobile number', () => {
  it('asks for a code only for 1 followed by ten digits', async () => {
    mount(EditorMobile, { props: { show: true }, attachTo: document.body })
    await flushPromises()
    for (const number of ['23800138000', '1380013800', '138 0013 800', '']) {
      await type('请填写新手机号码', number)
      await sendCode()
    }
    expect(fetchCommonSendSms).not.toHaveBeenCalled()
    expect(window.$message!.warning).toHaveBeenCalledTimes(4)
    expect(window.$message!.warning).toHaveBeenCalledWith('请正确填写手机号')
  })

  it('says what is missing on "保存修改", not while the user types', async () => {
    mount(EditorMobile, { props: { show: true }, attachTo: document.body })
    await flushPromises()
    const complaints = () =>
      [...document.body.querySelectorAll('.n-form-item-feedback__line')].map((n) => n.textContent)
    await type('请填写新手机号码', '1')
    await type('请填写新手机号码', '')
    input('请填写新手机号码').dispatchEvent(new Event('blur'))
    await flushPromises()
    expect(complaints()).toEqual([])
    const save = [...document.body.querySelectorAll('button')].find((b) =>
      b.textContent?.includes('保存修改'),
    )!
    save.click()
    await flushPromises()
    expect(complaints()).toContain('手机号不能为空！')
  })

  it('fills a code the service hands back and counts 120 s, across a reopening', async () => {
    vi.mocked(fetchCommonSendSms).mockResolvedValueOnce({ sms_code: '482913' })
    const first = mount(EditorMobile, { props: { show: true }, attachTo: document.body })
    await flushPromises()
    await type('请填写新手机号码', '13900139000')
    await sendCode()

    expect(fetchCommonSendSms).toHaveBeenCalledWith(
      { mobile: '13900139000', channel: 'change_account' },
      undefined,
    )
    expect(input('请填写验证码').value).toBe('482913')
    expect(window.$message!.success).toHaveBeenCalledWith('已开启验证码自动填充')
    expect(codeButton().textContent).toContain('发送验证码(120s)')
    vi.advanceTimersByTime(30_000)
    await flushPromises()
    expect(codeButton().textContent).toContain('发送验证码(90s)')

    first.unmount()
    document.body.innerHTML = ''
    mount(EditorMobile, { props: { show: true }, attachTo: document.body })
    await flushPromises()
    expect(codeButton().textContent).toContain('发送验证码(90s)')
    expect(codeButton().disabled).toBe(true)
  })

  it('starts no countdown when the service refuses', async () => {
    vi.mocked(fetchCommonSendSms).mockRejectedValueOnce(
      new ApiError(400, '该手机号已被其他账号绑定'),
    )
    mount(EditorMobile, { props: { show: true }, attachTo: document.body })
    await flushPromises()
    await type('请填写新手机号码', '13800000002')
    await sendCode()
    expect(window.$message!.error).toHaveBeenCalledWith('该手机号已被其他账号绑定')
    expect(codeButton().textContent?.trim()).toBe('发送验证码')
    expect(localStorage.getItem('SMSLOCK_CHANGE_MOBILE_SMS')).toBeNull()
  })
})
