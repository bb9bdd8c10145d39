// Rules of the security dialogs' forms.
import type { FormItemRule, FormRules } from 'naive-ui'

function required(message: string): FormItemRule {
  return { required: true, message, trigger: ['input', 'blur'] }
}

// The number and e-mail dialogs are checked once, on "保存修改", not while the user types.
function requiredOnSave(message: string): FormItemRule {
  return { required: true, message, trigger: [] }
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
  password: requiredOnSave('账号密码不能为空！'),
  mobile: requiredOnSave('手机号不能为空！'),
  sms_code: requiredOnSave('验证码不能为空！'),
}

export const EMAIL_RULES: FormRules = {
  password: requiredOnSave('账号密码不能为空！'),
  email: requiredOnSave('邮箱不能为空！'),
  code: requiredOnSave('验证码不能为空！'),
}
