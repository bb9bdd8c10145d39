// What the message menu's copy and download do: texts and pictures to the clipboard, stored files
// to the user's downloads.
import { toastSuccess } from '@/core/global-services'
import { fileAddress } from '@/core/stored-file'
import { talkFileDownloadLink } from '../api'
import { decodeEntities } from '../model/entities'
import { MsgType } from '../model/message-kinds'
import type { MessageRecord } from '../model/message-record'

async function pictureAsPng(url: string): Promise<Blob> {
  const reply = await fetch(url)
  if (!reply.ok) throw new Error(`picture ${reply.status}`)
  const blob = await reply.blob()
  if (blob.type === 'image/png') return blob
  // The clipboard takes PNG only: other pictures are drawn once and encoded again.
  const bitmap = await createImageBitmap(blob)
  const canvas = document.createElement('canvas')
  canvas.width = bitmap.width
  canvas.height = bitmap.height
  canvas.getContext('2d')?.drawImage(bitmap, 0, 0)
  bitmap.close()
  return await new Promise((resolve, reject) =>
    canvas.toBlob((png) => (png ? resolve(png) : reject(new Error('encode'))), 'image/png'),
  )
}

export async function copyMessage(record: MessageRecord): Promise<void> {
  try {
    if (record.msg_type === MsgType.Text) {
      await navigator.clipboard.writeText(decodeEntities(String(record.extra.content ?? '')))
    } else {
      const png = await pictureAsPng(fileAddress(String(record.extra.url ?? '')))
      await navigator.clipboard.write([new ClipboardItem({ 'image/png': png })])
    }
    toastSuccess('复制成功')
  } catch (error) {
    console.error('[copy]', error)
    window.alert('Oops, unable to copy')
  }
}

function save(href: string, name: string): void {
  const anchor = document.createElement('a')
  anchor.href = href
  anchor.download = name
  anchor.rel = 'noopener'
  // Not attached to the page, so the page's link handling does not see this click.
  anchor.click()
}

/** The last path segment of an address, or "文件". */
export function fileNameOf(url: string): string {
  const path = url.split(/[?#]/)[0] ?? ''
  const last = path.slice(path.lastIndexOf('/') + 1)
  try {
    return decodeURIComponent(last) || '文件'
  } catch {
    return last || '文件'
  }
}

export async function downloadMessage(record: MessageRecord, talkMode: number): Promise<void> {
  if (record.msg_type === MsgType.File) {
    save(talkFileDownloadLink(record.msg_id, talkMode), String(record.extra.name ?? '文件'))
    return
  }
  const url = fileAddress(String(record.extra.url ?? ''))
  if (record.msg_type !== MsgType.Image) {
    save(url, fileNameOf(url))
    return
  }
  try {
    const png = URL.createObjectURL(await pictureAsPng(url))
    save(png, fileNameOf(url).replace(/\.[^.]*$/, '') + '.png')
    setTimeout(() => URL.revokeObjectURL(png), 60_000)
  } catch (error) {
    console.error('[download]', error)
    save(url, fileNameOf(url))
  }
}
