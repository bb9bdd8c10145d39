import { createPinia } from 'pinia'
import { createApp } from 'vue'
import App from './App.vue'
import Avatar from './core/Avatar.vue'
import { dropsize } from './core/directives/dropsize'
import { focus } from './core/directives/focus'
import { loading } from './core/directives/loading'
import { persistPlugin } from './core/persist-plugin'
import { createFeatureRouter, installFeatures } from './features'
import './core/styles/palette.css'
import './core/styles/base.css'

const app = createApp(App)
const router = createFeatureRouter()
app.use(router)
const pinia = createPinia()
pinia.use(persistPlugin)
app.use(pinia)
app.onUnmount(installFeatures(app, router))
app.component('ImAvatar', Avatar)
app.directive('dropsize', dropsize)
app.directive('focus', focus)
app.directive('loading', loading)
app.mount('#app')
