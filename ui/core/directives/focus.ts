import type { Directive } from 'vue'

export const focus: Directive<HTMLElement> = {
  mounted(el) {
    // After the current turn, once the element is attached and visible.
    setTimeout(() => el.focus(), 0)
  },
}
