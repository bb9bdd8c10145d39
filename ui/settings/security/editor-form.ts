// What every security editor does around its request: one save at a time, and only with a form
// that passes its rules. A code sent back by the service (development mode) is filled in for the
// user, as the sign-up form does.
import type { FormInst } from 'naive-ui'
import { ref, type Ref } from 'vue'
import { toastSuccess } from '@/core/global-services'

export function useEditorForm(formRef: Ref<FormInst | null>) {
  const saving = ref(false)

  /** True when no save is under way and the form's rules pass. */
  async function ready(): Promise<boolean> {
    if (saving.value) return false
    try {
      await formRef.value?.validate()
      return true
    } catch {
      return false
    }
  }

  return { saving, ready }
}

/** Fills in a code the service handed back, or says the code is on its way. */
export function announceCode(value: unknown, sentText: string, fill: (code: string) => void) {
  const code = typeof value === 'number' ? String(value) : typeof value === 'string' ? value : ''
  if (code === '') {
    toastSuccess(sentText)
    return
  }
  fill(code)
  toastSuccess('已开启验证码自动填充')
}
