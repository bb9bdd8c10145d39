// Files sent as file messages go up in chunks, one after the other, and the file message is sent
// when the last one is stored. The upload drawer shows every upload of this page's life.
import { defineStore } from 'pinia'
import { markRaw } from 'vue'
import { callApi } from '@/core/api-call'
import { fetchMessageSend, fetchUploadInitMultipart, fetchUploadMultipart } from '../api'
import { cutChunks } from './chunks'

export const UploadStatus = { Waiting: 0, Uploading: 1, Complete: 2, Failed: 3 } as const

export const UPLOAD_STATUS_LABELS: Record<number, string> = {
  [UploadStatus.Waiting]: '等待上传',
  [UploadStatus.Uploading]: '上传中',
  [UploadStatus.Complete]: '上传完成',
  [UploadStatus.Failed]: '网络异常',
}

export interface UploadItem {
  file: File
  talk_type: number
  receiver_id: number
  upload_id: string
  /** chunks already stored */
  uploadIndex: number
  percentage: number
  status: number
  files: FormData[]
  avatar: string
  /** display name of the target conversation */
  username: string
}

export const useUploadsStore = defineStore('uploads', {
  state: () => ({
    isShow: false,
    /** newest first */
    items: [] as UploadItem[],
  }),
  getters: {
    successCount: (state) =>
      state.items.filter((item) => item.status === UploadStatus.Complete).length,
  },
  actions: {
    /** Starts a chunked upload into a conversation and opens the drawer; false when refused. */
    async initUploadFile(file: File, talkMode: number, toFromId: number, username: string) {
      const [err, reply] = await callApi(
        fetchUploadInitMultipart,
        { file_name: file.name, file_size: file.size },
        { error: false },
      )
      const shardSize = Number(reply?.shard_size)
      if (err || !reply.upload_id || !(shardSize > 0)) return false
      // The file and its chunk forms are carried, never watched.
      this.items.unshift({
        file: markRaw(file),
        talk_type: talkMode,
        receiver_id: toFromId,
        upload_id: reply.upload_id,
        uploadIndex: 0,
        percentage: 0,
        status: UploadStatus.Waiting,
        files: markRaw(cutChunks(file, reply.upload_id, shardSize)),
        avatar: '',
        username,
      })
      void this.triggerUpload(reply.upload_id)
      this.isShow = true
      return true
    },

    findItem(uploadId: string): UploadItem | undefined {
      return this.items.find((item) => item.upload_id === uploadId)
    },

    /** Sends the item's chunks in order, one at a time, then the file message. */
    async triggerUpload(uploadId: string) {
      const item = this.findItem(uploadId)
      if (!item) return
      item.status = UploadStatus.Uploading
      while (item.uploadIndex < item.files.length) {
        const [err] = await callApi(fetchUploadMultipart, item.files[item.uploadIndex], {
          error: false,
        })
        if (err) {
          item.status = UploadStatus.Failed
          return
        }
        item.uploadIndex += 1
        item.percentage = (item.uploadIndex / item.files.length) * 100
      }
      item.status = UploadStatus.Complete
      item.percentage = 100
      await this.sendUploadMessage(item)
    },

    /** The message appears when the service echoes it; a failure here is not shown. */
    async sendUploadMessage(item: UploadItem) {
      await callApi(
        fetchMessageSend,
        {
          type: 'file',
          talk_mode: item.talk_type,
          to_from_id: item.receiver_id,
          body: { upload_id: item.upload_id },
        },
        { error: false },
      )
    },

    close() {
      this.isShow = false
    },
  },
})
