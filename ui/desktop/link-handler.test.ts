import { afterEach, expect, it, vi } from 'vitest'
import { installFakeShell, removeFakeShell } from './fake-shell'
import { installLinkHandler, routeLinksInApp } from './link-handler'

afterEach(removeFakeShell)

function click(html: string, select = 'a') {
  document.body.innerHTML = html
  const open = vi.spyOn(window, 'open').mockImplementation(() => null)
  const remove = installLinkHandler()
  const event = new MouseEvent('click', { bubbles: true, cancelable: true })
  document.body.querySelector(select)!.dispatchEvent(event)
  remove()
  const opened = open.mock.calls.map((c) => c[0])
  open.mockRestore()
  return { prevented: event.defaultPrevented, opened }
}

it.each([
  // html, in shell, opener urls, window.open urls
  ['<a alt="link" href="https://example.com/a">x</a>', true, ['https://example.com/a'], []],
  ['<a alt="link" href="https://example.com/a">x</a>', false, [], ['https://example.com/a']],
  ['<a href="https://example.com/b">x</a>', true, [], ['https://example.com/b']],
  ['<a>no href</a>', true, [], []],
  ['<a alt="link" href="mailto:a@b.cn">x</a>', true, ['mailto:a@b.cn'], []],
  ['<a alt="link" href="javascript:alert(1)">x</a>', true, [], []],
  ['<a href="javascript:alert(1)">x</a>', false, [], []],
  ['<a alt="link" href="file:///etc/passwd">x</a>', true, [], []],
])('%s (shell %s)', (html, inShell, viaOpener, viaWindow) => {
  const shell = inShell ? installFakeShell() : undefined
  const result = click(html)
  expect(result.prevented).toBe(true)
  expect(result.opened).toEqual(viaWindow)
  expect(shell?.calls.map(([, a]) => a.url) ?? []).toEqual(viaOpener)
})

it('leaves clicks on elements inside an anchor to the shell', () => {
  const shell = installFakeShell()
  const result = click('<a alt="link" href="https://example.com"><b>x</b></a>', 'b')
  expect(result).toEqual({ prevented: false, opened: [] })
  expect(shell.calls).toEqual([])
})

it('leaves download links to the web view, unless they are not web or file data', () => {
  expect(click('<a download="a.md" href="blob:http://localhost/1">x</a>')).toEqual({
    prevented: false,
    opened: [],
  })
  expect(click('<a download href="https://example.com/f">x</a>').prevented).toBe(false)
  expect(click('<a download href="javascript:alert(1)">x</a>')).toEqual({
    prevented: true,
    opened: [],
  })
})

it('opens links into the application in place while they are claimed', () => {
  const shell = installFakeShell()
  document.body.innerHTML =
    '<a alt="link" href="http://localhost/note?article_id=3&amp;share_token=t">x</a><a alt="link" href="https://example.com/note">y</a>'
  const open = vi.fn()
  const route = (url: URL) => (url.origin === 'http://localhost' ? url.pathname + url.search : null)
  const giveUp = routeLinksInApp(route)
  const remove = installLinkHandler(document.body, open)
  const clickAll = () => {
    for (const anchor of document.querySelectorAll('a')) {
      anchor.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true }))
    }
  }
  clickAll()
  expect(open.mock.calls).toEqual([['/note?article_id=3&share_token=t']])
  expect(shell.calls.map(([, a]) => a.url)).toEqual(['https://example.com/note'])

  giveUp()
  clickAll()
  remove()
  expect(open).toHaveBeenCalledTimes(1)
  expect(shell.calls).toHaveLength(3)
})

it('leaves a link that the page already handled, such as a router link, to that handler', () => {
  installFakeShell()
  document.body.innerHTML = '<a href="http://localhost/contact/organize">x</a>'
  const anchor = document.querySelector('a')!
  anchor.addEventListener('click', (event) => event.preventDefault())
  const open = vi.spyOn(window, 'open').mockImplementation(() => null)
  const openInApp = vi.fn()
  const giveUp = routeLinksInApp(() => '/contact/organize')
  const remove = installLinkHandler(document.body, openInApp)
  anchor.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true }))
  remove()
  giveUp()
  expect(open).not.toHaveBeenCalled()
  expect(openInApp).not.toHaveBeenCalled()
  open.mockRestore()
})
