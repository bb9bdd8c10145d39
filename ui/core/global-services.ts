// The toolkit's services, published by AppProvider, so that non-view code (API client, realtime
// dispatch) can show toasts and dialogs. Until the providers are mounted, toasts fall back to alert.
import type { DialogApi, MessageApi, ModalApi, NotificationApi } from 'naive-ui'

declare global {
  interface Window {
    $message?: MessageApi
    $dialog?: DialogApi
    $notification?: NotificationApi
    $modal?: ModalApi
  }
}

export function toastError(text: string): void {
  if (window.$message) window.$message.error(text)
  else window.alert(text)
}

export function toastSuccess(text: string): void {
  if (window.$message) window.$message.success(text)
  else window.alert(text)
}

export function toastInfo(text: string): void {
  if (window.$message) window.$message.info(text)
  else window.alert(text)
}

export function toastWarning(text: string): void {
  if (window.$message) window.$message.warning(text)
  else window.alert(text)
}
