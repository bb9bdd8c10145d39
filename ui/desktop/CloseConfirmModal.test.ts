import { flushPromises, mount } from '@vue/test-utils'
import { afterEach, describe, expect, it } from 'vitest'
import CloseConfirmModal from './CloseConfirmModal.vue'
import { NO_TRAY_TEXT } from './tray'

const mounted: Array<{ unmount: () => void }> = []
afterEach(() => mounted.splice(0).forEach((w) => w.unmount()))

/** The modal is teleported out of the component, so read the whole page. */
async function openDialog(trayOffered: boolean) {
  const answers: unknown[] = []
  const wrapper = mount(CloseConfirmModal, {
    attachTo: document.body,
    props: { show: false, trayOffered, resolve: (answer: unknown) => answers.push(answer) },
  })
  mounted.push(wrapper)
  await wrapper.setProps({ show: true })
  await flushPromises()
  return answers
}

const radios = () =>
  [...document.querySelectorAll('.n-radio')].map((radio) => radio.textContent?.trim())

describe('the close dialog', () => {
  it('offers the tray when a tray host shows icons', async () => {
    await openDialog(true)
    expect(radios()).toEqual(['最小化到系统托盘', '直接退出程序'])
    expect(document.body.textContent).not.toContain(NO_TRAY_TEXT)
  })

  it('without a tray host offers only quitting, and says why in one line', async () => {
    const answers = await openDialog(false)
    expect(radios()).toEqual(['直接退出程序'])
    expect(document.querySelector('.close-confirm__no-tray')?.textContent).toBe(
      '未检测到系统托盘，无法最小化到托盘',
    )
    const confirm = [...document.querySelectorAll('button')].find(
      (b) => b.textContent?.trim() === '确定',
    )
    confirm!.click()
    await flushPromises()
    expect(answers).toEqual([{ action: 'quit', remember: false }])
  })
})
