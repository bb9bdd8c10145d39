// Rules of the security dialogs' forms.
import type { FormItemRule, FormRules } from 'naive-ui'

function required(message: string): FormItemRule {
  return { required: true, message, trigger: ['input', 'blur'] }
}

export function passwordRules(form: { new_password: string }): FormRules {
  return {
    old_password: required('登录密码不能为空！'),
    new_password: required('新密码不能为空！'),
    new_password2: [
      required('确认密码不能为空！'),
      {
        trigger: ['input', 'blur'],
        validator: (_rule, value: string) =>
          value === '' || value === form.new_password ? true : new Error('两次密码填写不一致！'),
      },
    ],
  }
}

export const MOBILE_RULES: FormRules = {
  password: required('账号密码不能为空！'),
  mobile: required('手机号不能为空！'),
  sms_code: required('验证码不能为空！'),
}

export const EMAIL_RULES: FormRules = {
  password: required('账号密码不能为空！'),
  email: required('邮箱不能为空！'),
  code: required('验证码不能为空！'),
}
