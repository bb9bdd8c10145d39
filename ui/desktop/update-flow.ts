// The check → new-version → download → restart flow behind the version dialogs. The busy flags
// keep a second check or download from starting while one runs.
import { ref, shallowRef } from 'vue'
import { toastError, toastSuccess, toastWarning } from '@/core/global-services'
import { isDesktop } from './bridge'
import { checkForUpdate, relaunch, type DownloadEvent, type Update } from './updater'

export interface UpdateFlowDeps {
  inShell: () => boolean
  check: () => Promise<Update | null>
  relaunch: () => Promise<void>
}

const shellDeps: UpdateFlowDeps = { inShell: isDesktop, check: checkForUpdate, relaunch }

const messageOf = (error: unknown) => (error instanceof Error ? error.message : String(error))

export function useUpdateFlow(deps: UpdateFlowDeps = shellDeps) {
  const checking = ref(false)
  const update = shallowRef<Update | null>(null)
  const downloading = ref(false)
  const total = ref(0)
  const downloaded = ref(0)

  /** Resolves true when a newer build was found (the new-version dialog should open). */
  async function check(): Promise<boolean> {
    if (!deps.inShell()) {
      toastWarning('当前环境不支持热更新检测')
      return false
    }
    if (checking.value) return false
    checking.value = true
    try {
      const found = await deps.check()
      if (!found) {
        toastSuccess('当前已是最新版本')
        return false
      }
      update.value = found
      return true
    } catch (error) {
      toastError('检查更新失败：' + messageOf(error))
      return false
    } finally {
      checking.value = false
    }
  }

  function onEvent(event: DownloadEvent) {
    if (event.event === 'Started') {
      total.value = event.data.contentLength ?? 0
      downloaded.value = 0
    } else if (event.event === 'Progress') {
      downloaded.value += event.data.chunkLength
    }
  }

  async function downloadAndInstall(): Promise<void> {
    const handle = update.value
    if (!handle || downloading.value) return
    total.value = 0
    downloaded.value = 0
    downloading.value = true
    try {
      try {
        await handle.downloadAndInstall(onEvent)
      } catch (error) {
        toastError('下载或安装失败：' + messageOf(error))
        return
      }
      try {
        await deps.relaunch()
      } catch (error) {
        toastError('安装已完成，但重启失败：' + messageOf(error))
      }
    } finally {
      downloading.value = false
      total.value = 0
      downloaded.value = 0
    }
  }

  /** Releases the handle in the shell once the new-version dialog has closed. */
  async function release(): Promise<void> {
    const handle = update.value
    update.value = null
    total.value = 0
    downloaded.value = 0
    if (handle) await handle.close().catch((error) => console.error(error))
  }

  return { checking, update, downloading, total, downloaded, check, downloadAndInstall, release }
}
