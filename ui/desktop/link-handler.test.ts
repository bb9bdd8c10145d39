import { afterEach, expect, it, vi } from 'vitest'
import { installFakeShell, removeFakeShell } from './fake-shell'
import { installLinkHandler } from './link-handler'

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
