// Operating-system notifications of new messages, through the page's Notification interface: a
// browser shows them once the user allowed it, the desktop shell grants its own page and hands
// them to the desktop's notification service. The text names no sender and quotes nothing, since
// a notification may show on a locked or shared screen.
export const NOTIFICATION_TITLE = 'QuorilIM 在线聊天'
export const NOTIFICATION_BODY = '您有新的聊天消息请注意查收!'

export interface MessageNotice {
  /** One notification per conversation: a newer one replaces the one still shown. */
  tag: string
  onClick: () => void
}

export type ShowNotice = (notice: MessageNotice) => void

type NotificationFactory = (title: string, options: NotificationOptions) => Notification

const pageNotification: NotificationFactory = (title, options) => new Notification(title, options)

let permitted: boolean | undefined

/**
 * False where the interface is missing or the user refused it: creating one would do nothing.
 * Asking the browser costs a round trip to its permission store, so the answer is kept for the
 * rest of the current task (a turn of a burst asks once).
 */
function mayNotify(): boolean {
  if (permitted === undefined) {
    permitted = typeof Notification !== 'undefined' && Notification.permission === 'granted'
    setTimeout(() => (permitted = undefined), 0)
  }
  return permitted
}

export function createNoticeShower(
  create: NotificationFactory = pageNotification,
  allowed: () => boolean = mayNotify,
  focusWindow: () => void = () => window.focus(),
): ShowNotice {
  return ({ tag, onClick }) => {
    if (!allowed()) return
    let notification: Notification
    try {
      notification = create(NOTIFICATION_TITLE, {
        body: NOTIFICATION_BODY,
        dir: 'auto',
        lang: 'zh-CN',
        tag,
        icon: '/favicon.png',
      })
    } catch (error) {
      // Some browsers allow notifications only from a service worker.
      console.error('desktop notification refused', error)
      return
    }
    notification.onclick = () => {
      notification.close()
      focusWindow()
      onClick()
    }
  }
}
