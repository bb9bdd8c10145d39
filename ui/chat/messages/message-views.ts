// The view of each kind, loaded when a message of that kind is first drawn.
import { defineAsyncComponent, type Component } from 'vue'
import type { MessageViewName } from './chat-item'

export const MESSAGE_VIEWS: Record<MessageViewName, Component> = {
  TextMessage: defineAsyncComponent(() => import('./TextMessage.vue')),
  RtcCallLineMessage: defineAsyncComponent(() => import('./RtcCallLineMessage.vue')),
  CodeMessage: defineAsyncComponent(() => import('./CodeMessage.vue')),
  ImageMessage: defineAsyncComponent(() => import('./ImageMessage.vue')),
  AudioMessage: defineAsyncComponent(() => import('./AudioMessage.vue')),
  VideoMessage: defineAsyncComponent(() => import('./VideoMessage.vue')),
  FileMessage: defineAsyncComponent(() => import('./FileMessage.vue')),
  ForwardMessage: defineAsyncComponent(() => import('./ForwardMessage.vue')),
  LoginMessage: defineAsyncComponent(() => import('./LoginMessage.vue')),
  MixedMessage: defineAsyncComponent(() => import('./MixedMessage.vue')),
  GroupNoticeMessage: defineAsyncComponent(() => import('./GroupNoticeMessage.vue')),
  SysTextMessage: defineAsyncComponent(() => import('./SysTextMessage.vue')),
  SysTextTplMessage: defineAsyncComponent(() => import('./SysTextTplMessage.vue')),
  UnknownMessage: defineAsyncComponent(() => import('./UnknownMessage.vue')),
  VoteMessage: defineAsyncComponent(() => import('./VoteMessage.vue')),
}
