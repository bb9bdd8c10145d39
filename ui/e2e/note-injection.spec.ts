// Every payload of the injection corpus goes into every text field of the notes library (body,
// title, tag, category, attachment name, comment) through the service's API, and is looked at
// by its owner and, through a share, by a friend. Nothing may run, and the plain-text fields must
// show exactly what was stored. Bodies are batched so that one page shows many payloads.
import { expect, test, type Page } from '@playwright/test'
import { CLEAN, injectionTrapReport, installInjectionTrap, PAYLOADS } from './injection-store'
import { openNotes } from './note-pages'
import { signInToken, useReferenceService } from './reference-service'
import { inBatches } from './service-api'
import { DEMO, openAs } from './signed-in'

const service = useReferenceService()

/** The service counts characters (code points); so does this. */
const clip = (text: string, max: number) => [...text].slice(0, max).join('')

class Api {
  refused = 0
  constructor(private readonly token: string) {}

  /** Posts to the service; a 4xx refusal (length, emptiness) answers null, anything else throws. */
  async call<T>(route: string, body: object | FormData): Promise<T | null> {
    const form = body instanceof FormData
    const reply = await fetch(`${service.baseUrl}/api/v1/${route}`, {
      method: 'POST',
      headers: {
        Authorization: `Bearer ${this.token}`,
        ...(form ? {} : { 'Content-Type': 'application/json' }),
      },
      body: form ? body : JSON.stringify(body),
    })
    if (reply.status >= 400 && reply.status < 500) {
      this.refused++
      return null
    }
    if (!reply.ok) throw new Error(`${route}: ${reply.status} ${await reply.text()}`)
    return (await reply.json()) as T
  }
}

interface Stored {
  bodyNotes: number[]
  /** stored title by note id */
  titles: Map<number, string>
  tags: string[]
  categories: string[]
  annexes: { annex_id: number; annex_name: string }[]
  comments: string[]
  shareTokens: Map<number, string>
}

/** Groups of payloads for one note body each, small enough to render quickly. */
function batches(): string[][] {
  const groups: string[][] = [[]]
  let size = 0
  for (const payload of PAYLOADS) {
    if (groups.at(-1)!.length >= 60 || size + payload.length > 120_000) {
      groups.push([])
      size = 0
    }
    groups.at(-1)!.push(payload)
    size += payload.length
  }
  return groups
}

// Requests in flight at once: the service works on several while the next ones travel.
const WIDTH = 8

async function fill(owner: Api, friendId: number): Promise<Stored> {
  const stored: Stored = {
    bodyNotes: [],
    titles: new Map(),
    tags: [],
    categories: [],
    annexes: [],
    comments: [],
    shareTokens: new Map(),
  }
  const categories = await inBatches(PAYLOADS.slice(0, 200), WIDTH, async (payload) => {
    const made = await owner.call<{ classify_id: number }>('article/classify/edit', {
      name: clip(payload, 20),
    })
    return made && (made.classify_id ? clip(payload, 20) : '')
  })
  stored.categories = categories.filter((name) => name !== null)
  const tagIds = (
    await inBatches(PAYLOADS, WIDTH, (payload) =>
      owner.call<{ tag_id: number }>('article/tag/edit', {
        tag_id: 0,
        tag_name: clip(payload, 32),
      }),
    )
  ).flatMap((made) => (made ? [made.tag_id] : []))
  // Every payload is the title of a note; the first notes also carry the batched bodies.
  const bodies = batches().map((group) => group.join('\n\n'))
  const made = await inBatches(PAYLOADS, WIDTH, (payload, index) =>
    owner.call<{ article_id: number }>('article/editor', {
      article_id: 0,
      classify_id: 0,
      title: clip(payload, 255),
      md_content: bodies[index] ?? payload,
    }),
  )
  const notes = made.flatMap((note) => (note ? [note.article_id] : []))
  stored.bodyNotes = made.slice(0, bodies.length).flatMap((note) => (note ? [note.article_id] : []))
  await inBatches(
    Array.from({ length: Math.ceil(tagIds.length / 50) }, (_, i) => i),
    WIDTH,
    (i) =>
      owner.call('article/tags', {
        article_id: notes[i],
        tag_ids: tagIds.slice(i * 50, i * 50 + 50),
      }),
  )
  const annexes = await inBatches(PAYLOADS, WIDTH, (payload, index) => {
    const form = new FormData()
    form.append('annex', new Blob(['x']), payload.replace(/\0/g, '') || 'empty')
    form.append('article_id', String(notes[Math.floor(index / 10)]))
    return owner.call<{ annex_id: number; annex_name: string }>('article-annex/upload', form)
  })
  stored.annexes = annexes.filter((annex) => annex !== null)
  await inBatches(PAYLOADS, WIDTH, (payload) =>
    owner.call('article/comment/create', {
      article_id: stored.bodyNotes[0],
      parent_id: 0,
      content: clip(payload, 2000),
    }),
  )
  for (const id of stored.bodyNotes) {
    const reply = await owner.call<{ share_token: string }>('article/share-token', {
      article_id: id,
      to_user_id: friendId,
    })
    if (reply) stored.shareTokens.set(id, reply.share_token)
  }
  return stored
}

/** From here on the page records anything a payload manages to run. */
async function trap(page: Page) {
  await installInjectionTrap(page.context())
  await page.reload()
}

/** Markup that may not exist in rendered Markdown, whatever the source said. */
function unsafeMarkup(page: Page, selector: string) {
  return page.evaluate((selector) => {
    const root = document.querySelector(selector)
    if (!root) return ['no rendered note']
    const found: string[] = []
    const banned =
      /^(script|style|iframe|frame|object|embed|form|svg|math|link|meta|base|video|audio|source|template)$/i
    for (const element of root.querySelectorAll('*')) {
      if (banned.test(element.tagName)) found.push(element.outerHTML.slice(0, 80))
      for (const attribute of element.attributes) {
        if (/^on|^style$|^srcdoc$|^formaction$|^xlink:/i.test(attribute.name)) {
          found.push(`${element.tagName} ${attribute.name}`)
        }
      }
    }
    for (const link of root.querySelectorAll('a[href]')) {
      const href = link.getAttribute('href') ?? ''
      if (!/^(https?:|mailto:)/i.test(href)) found.push(`a ${href.slice(0, 60)}`)
    }
    for (const image of root.querySelectorAll('img[src]')) {
      const url = new URL(image.getAttribute('src') ?? '', location.href)
      const raster = /^data:image\/(png|jpe?g|gif|webp|bmp|avif);/i.test(url.href)
      if (!raster && url.origin !== location.origin) found.push(`img ${url.href.slice(0, 60)}`)
    }
    return found
  }, selector)
}

/** The service's next answer to one of its routes (waited for as long as the test may run). */
const answered = (page: Page, route: string) =>
  page.waitForResponse((reply) => reply.url().endsWith(`/api/v1/${route}`))

const texts = (page: Page, selector: string) =>
  page.locator(selector).evaluateAll((elements) => elements.map((e) => e.textContent ?? ''))

let stored: Stored

test.beforeAll(async () => {
  test.setTimeout(180_000)
  const owner = new Api(await signInToken(service.baseUrl, DEMO.liMing))
  const friend = new Api(await signInToken(service.baseUrl, DEMO.wangFang))
  const me = await friend.call<{ user_info?: { uid?: number } }>('user/setting', {})
  stored = await fill(owner, me?.user_info?.uid ?? 0)
  const list = await owner.call<{ items: { article_id: number; title: string }[] }>(
    'article/list',
    { keyword: '', find_type: 1, classify_id: 0, tag_id: 0, sort_type: 1 },
  )
  for (const item of list?.items ?? []) stored.titles.set(item.article_id, item.title)
  const tags = await owner.call<{ tags: { tag_name: string }[] }>('article/tag/list', {})
  stored.tags = (tags?.tags ?? []).map((tag) => tag.tag_name)
  const comments = await owner.call<{ items: { content: string }[] }>('article/comment/list', {
    article_id: stored.bodyNotes[0],
  })
  stored.comments = (comments?.items ?? []).map((comment) => comment.content)
  // Every stored attachment goes to the bin, where all their names show in one list.
  await inBatches(stored.annexes.slice(10), WIDTH, (annex) =>
    owner.call('article-annex/delete', { annex_id: annex.annex_id }),
  )
})

/**
 * Opens a note (the friend by its share link, the owner from his list) and checks its title and
 * the rendered body.
 */
async function checkNote(page: Page, id: number, token = '') {
  // The note is drawn from the service's answer, which a long body takes a while to give.
  const loaded = answered(page, token ? 'article/share-detail' : 'article/detail')
  if (token) await page.goto(`${service.baseUrl}/note?article_id=${id}&share_token=${token}`)
  else await page.locator(`[data-article-id="${id}"]`).click()
  expect((await loaded).status()).toBe(200)
  await expect(page.getByTestId('note-title')).toHaveText(stored.titles.get(id) ?? '')
  await expect(page.getByTestId('note-preview')).toBeVisible()
  expect(await unsafeMarkup(page, '[data-testid=note-preview]')).toEqual([])
}

async function checkComments(page: Page) {
  await page.locator('.note-view__float').hover()
  const listed = answered(page, 'article/comment/list')
  await page.getByRole('button', { name: '评论' }).click()
  await expect(page.locator('.n-card').filter({ hasText: '笔记评论' })).toBeVisible()
  expect((await listed).status()).toBe(200)
  await expect(page.getByTestId('comment')).toHaveCount(stored.comments.length)
  expect(await texts(page, '.comments__content')).toEqual(stored.comments)
  await page.keyboard.press('Escape')
}

test('the owner sees every payload as text and nothing runs', async ({ browser }) => {
  test.setTimeout(300_000)
  // the service refuses empty or overlong names; nearly all payloads are stored
  expect(stored.titles.size).toBeGreaterThan(PAYLOADS.length * 0.9)
  const li = await openAs(browser, service.baseUrl, DEMO.liMing)
  await trap(li)
  const listed = answered(li, 'article/list')
  await openNotes(li, service.baseUrl)
  expect((await listed).status()).toBe(200)

  // titles in the list, tags and categories in the left column
  await expect(li.getByTestId('note-item')).toHaveCount(stored.titles.size)
  expect((await texts(li, '.note-list__title-text')).sort()).toEqual(
    [...stored.titles.values()].sort(),
  )
  const tagRows = await li
    .locator('.note-side__tags button[title]')
    .evaluateAll((rows) => rows.map((row) => row.getAttribute('title') ?? ''))
  expect(tagRows.sort()).toEqual([...stored.tags].sort())
  const categories = await texts(li, '.note-class__name')
  for (const name of stored.categories.filter(Boolean)) expect(categories).toContain(name.trim())

  for (const id of stored.bodyNotes) await checkNote(li, id)
  await checkNote(li, stored.bodyNotes[0])
  await checkComments(li)

  // attachment names in the first note's panel and, for all others, in the recycle bin (both
  // were uploaded side by side, so in no particular order)
  await li.getByRole('button', { name: /附件 \(10\)/ }).click()
  expect((await texts(li, '.annex__name')).sort()).toEqual(
    stored.annexes
      .slice(0, 10)
      .map((annex) => annex.annex_name)
      .sort(),
  )
  await li.keyboard.press('Escape')
  await li.getByRole('button', { name: '回收站' }).click()
  const bin = li.locator('.n-card').filter({ hasText: '回收站管理' })
  await bin.locator('.n-tabs-tab').filter({ hasText: '附件列表' }).click()
  await expect(bin.getByTestId('bin-annex')).toHaveCount(stored.annexes.length - 10)
  expect((await texts(li, '[data-testid=bin-annex] .bin__name')).sort()).toEqual(
    stored.annexes
      .slice(10)
      .map((annex) => annex.annex_name)
      .sort(),
  )
  expect(await injectionTrapReport(li)).toEqual(CLEAN)
})

test('a friend reads the shared payloads and their comments, and nothing runs', async ({
  browser,
}) => {
  test.setTimeout(180_000)
  expect(stored.shareTokens.size).toBe(stored.bodyNotes.length)
  const wang = await openAs(browser, service.baseUrl, DEMO.wangFang)
  await trap(wang)
  for (const [id, token] of stored.shareTokens) {
    await checkNote(wang, id, token)
    await expect(wang.locator('.note-view__facts')).toContainText('分享的笔记（只读）')
  }
  const [first, token] = [...stored.shareTokens][0]
  await checkNote(wang, first, token)
  await checkComments(wang)
  expect(await injectionTrapReport(wang)).toEqual(CLEAN)
})
