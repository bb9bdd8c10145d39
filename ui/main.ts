import { createPinia } from 'pinia'
import { createApp } from 'vue'
import App from './App.vue'
import { startChat } from './chat/start'
import Avatar from './core/Avatar.vue'
import { dropsize } from './core/directives/dropsize'
import { focus } from './core/directives/focus'
import { loading } from './core/directives/loading'
import { persistPlugin } from './core/persist-plugin'
import { createAppRouter } from './core/router'
import { startSocketClient } from './realtime/socket-client'
import './core/styles/palette.css'
import './core/styles/base.css'

const app = createApp(App)
app.use(createAppRouter())
const pinia = createPinia()
pinia.use(persistPlugin)
app.use(pinia)
startChat()
startSocketClient()
app.component('ImAvatar', Avatar)
app.directive('dropsize', dropsize)
app.directive('focus', focus)
app.directive('loading', loading)
app.mount('#app')
