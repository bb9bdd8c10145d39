import { mount } from '@vue/test-utils'
import { describe, expect, it } from 'vitest'
import Avatar from './Avatar.vue'
import { settings } from './settings'

describe('the avatar', () => {
  it.each([
    ['/files/media/a.png', `${settings.apiBaseUrl}/files/media/a.png`],
    ['https://cdn.test/b.png', 'https://cdn.test/b.png'],
  ])('draws the picture stored as %j from %j', (src, address) => {
    const view = mount(Avatar, { props: { src, username: '李明' } })
    expect(view.find('img').attributes('src')).toBe(address)
  })

  it('draws the first letter of the name when there is no picture', () => {
    const view = mount(Avatar, { props: { src: '  ', username: '李明' } })
    expect(view.find('img').exists()).toBe(false)
    expect(view.text()).toBe('李')
  })
})
