import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, expect, it, vi } from 'vitest'
import { createApp, nextTick } from 'vue'
import { createMemoryHistory } from 'vue-router'
import { contactPort } from './chat/model/contact-port'
import { searchPort } from './chat/model/search-port'
import { normalizeSession } from './chat/model/session-record'
import { useTalkStore } from './chat/sessions/talk-store'
import { conversationPort } from './contact/conversation-port'
import { bus } from './core/event-bus'
import { installLinkHandler } from './desktop/link-handler'
import { createFeatureRouter, installFeatures } from './features'
import { callPort } from './rtc/call-port'
import { useRtcStore } from './rtc/rtc-store'

beforeEach(() => {
  localStorage.clear()
  setActivePinia(createPinia())
  document.title = 'Quoril IM'
  vi.spyOn(window, 'open').mockImplementation(() => null)
})
afterEach(() => {
  document.body.innerHTML = ''
  vi.restoreAllMocks()
})

/** Clicks a link to a shared note; answers where the application opened it in place, if it did. */
function clickNoteLink(): string | undefined {
  let opened: string | undefined
  const remove = installLinkHandler(document.body, (path) => (opened = path))
  document.body.innerHTML = `<a href="${location.origin}/note?article_id=3&amp;share_token=t">x</a>`
  document.querySelector('a')!.click()
  remove()
  return opened
}

it('starts what each feature runs for the page and stops it all again', async () => {
  const app = createApp({ render: () => null })
  const stop = installFeatures(app, createFeatureRouter(createMemoryHistory()))
  const talk = useTalkStore()
  const signals: string[] = []
  useRtcStore().$onAction(({ name }) => signals.push(name))

  talk.items = [normalizeSession({ talk_mode: 1, to_from_id: 2, unread_num: 3 })]
  await nextTick()
  expect(document.title).toBe('您有新的消息未读(3)')
  expect(contactPort()).toBe(conversationPort)
  expect(callPort().privateSession(2)).toBe(talk.items[0])
  expect(clickNoteLink()).toBe('/note?article_id=3&share_token=t')
  bus.emit('rtc:signal', {})
  expect(signals).toEqual(['receiveSignal'])
  expect(searchPort().openMessageSearch).toBeTypeOf('function')

  stop()
  expect(document.title).toBe('Quoril IM')
  expect(contactPort()).not.toBe(conversationPort)
  expect(callPort().privateSession(2)).toBeUndefined()
  expect(searchPort().openMessageSearch).toBeUndefined()
  expect(clickNoteLink()).toBeUndefined()
  bus.emit('rtc:signal', {})
  expect(signals.filter((name) => name === 'receiveSignal')).toHaveLength(1)
})
