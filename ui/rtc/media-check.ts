// Whether the microphone (and the camera for a video call) can be captured, asked before a call
// is placed or answered. The answer is an error text for a toast, or null when capture works.
import type { CallMedia } from './invite'

const PERMISSION_TEXT =
  '未获得麦克风权限，请在浏览器站点权限中允许麦克风后重试（Safari 可在 设置 > 网站 > 麦克风 中调整）'

export async function checkMedia(media: CallMedia): Promise<string | null> {
  if (typeof navigator === 'undefined') return null
  if (!navigator.mediaDevices?.getUserMedia) {
    return '当前浏览器不支持麦克风/摄像头采集，请升级浏览器后重试'
  }
  try {
    const stream = await navigator.mediaDevices.getUserMedia({
      audio: true,
      video: media === 'video',
    })
    stream.getTracks().forEach((track) => track.stop())
    return null
  } catch (error) {
    const name = (error as { name?: string } | null)?.name ?? ''
    if (['NotAllowedError', 'PermissionDeniedError', 'SecurityError'].includes(name)) {
      return PERMISSION_TEXT
    }
    if (name === 'NotFoundError' || name === 'DevicesNotFoundError') {
      return '未检测到可用麦克风设备，请检查后重试'
    }
    return (error as { message?: string } | null)?.message || '无法访问麦克风/摄像头'
  }
}
