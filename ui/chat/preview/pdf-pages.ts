// A PDF drawn page by page onto canvases by the PDF renderer, in its worker: nothing in the file
// can run in the page, and links and forms in it stay inert pixels.
import { GlobalWorkerOptions, getDocument, type PDFDocumentProxy } from 'pdfjs-dist'
import workerSrc from 'pdfjs-dist/build/pdf.worker.min.mjs?url'

GlobalWorkerOptions.workerSrc = workerSrc

/** More pages than this are left to the download: the viewer is for a quick look. */
export const MAX_PDF_PAGES = 50

/** The document and the way to release its worker. */
export async function openPdf(
  bytes: ArrayBuffer,
): Promise<{ doc: PDFDocumentProxy; close: () => Promise<void> }> {
  const task = getDocument({ data: new Uint8Array(bytes), enableXfa: false })
  return { doc: await task.promise, close: () => task.destroy() }
}

export async function drawPage(
  pdf: PDFDocumentProxy,
  number: number,
  canvas: HTMLCanvasElement,
  width: number,
): Promise<void> {
  const page = await pdf.getPage(number)
  const unscaled = page.getViewport({ scale: 1 })
  const ratio = window.devicePixelRatio || 1
  const viewport = page.getViewport({ scale: (width / unscaled.width) * ratio })
  canvas.width = Math.floor(viewport.width)
  canvas.height = Math.floor(viewport.height)
  canvas.style.width = `${Math.floor(viewport.width / ratio)}px`
  await page.render({ canvas, viewport }).promise
}
