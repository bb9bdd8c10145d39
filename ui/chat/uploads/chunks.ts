// A file cut into the chunk requests of a chunked upload: consecutive slices of the size the
// service chose, each a form with its 1-based position and the number of chunks.

export function chunkCount(size: number, shardSize: number): number {
  return size > 0 ? Math.ceil(size / shardSize) : 0
}

export function cutChunks(file: Blob, uploadId: string, shardSize: number): FormData[] {
  const count = chunkCount(file.size, shardSize)
  return Array.from({ length: count }, (_, i) => {
    const form = new FormData()
    form.append('file', file.slice(i * shardSize, Math.min(file.size, (i + 1) * shardSize)))
    form.append('upload_id', uploadId)
    form.append('split_index', String(i + 1))
    form.append('split_num', String(count))
    return form
  })
}
