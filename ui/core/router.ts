import {
  RouterView,
  createRouter,
  createWebHistory,
  type RouteLocationNormalized,
  type RouteRecordRaw,
  type RouterHistory,
} from 'vue-router'
import { isLoggedIn } from './auth-token'

const EmptyPane = () => import('./EmptyPane.vue')

/** The views a signed-out user works in. */
export const AUTH_PATHS = ['/auth/login', '/auth/register', '/auth/forget']

export const routes: RouteRecordRaw[] = [
  {
    path: '/',
    name: 'home',
    meta: { auth: true },
    component: () => import('./MainLayout.vue'),
    redirect: '/message',
    children: [
      {
        path: '/message',
        name: 'message',
        meta: { auth: true },
        component: () => import('@/chat/MessageView.vue'),
      },
      {
        path: '/note',
        name: 'note',
        meta: { auth: true },
        component: EmptyPane,
        props: { title: '笔记', text: '暂无笔记' },
      },
      {
        path: '/example',
        name: 'example',
        meta: { auth: false },
        component: () => import('./ExamplePage.vue'),
      },
      {
        path: '/settings',
        name: 'settings',
        redirect: '/settings/detail',
        component: RouterView,
        children: [
          {
            path: '/settings/detail',
            meta: { auth: true },
            component: EmptyPane,
            props: { title: '个人中心' },
          },
          {
            path: '/settings/security',
            meta: { auth: true },
            component: EmptyPane,
            props: { title: '安全设置' },
          },
          {
            path: '/settings/personalize',
            meta: { auth: true },
            component: EmptyPane,
            props: { title: '个性设置' },
          },
          {
            path: '/settings/notification',
            meta: { auth: true },
            component: EmptyPane,
            props: { title: '通知设置' },
          },
        ],
      },
      {
        path: '/contact',
        name: 'contact',
        redirect: '/contact/friend',
        component: RouterView,
        children: [
          {
            path: '/contact/organize',
            meta: { auth: true },
            component: EmptyPane,
            props: { title: '企业组织' },
          },
          {
            path: '/contact/friend',
            meta: { auth: true },
            component: EmptyPane,
            props: { title: '我的好友' },
          },
          {
            path: '/contact/friend/apply',
            meta: { auth: true },
            component: EmptyPane,
            props: { title: '好友申请' },
          },
          {
            path: '/contact/group',
            meta: { auth: true },
            component: EmptyPane,
            props: { title: '我的群聊' },
          },
          {
            path: '/contact/group/apply',
            meta: { auth: true },
            component: EmptyPane,
            props: { title: '入群申请' },
          },
          {
            path: '/contact/open-group',
            meta: { auth: true },
            component: EmptyPane,
            props: { title: '公开群聊' },
          },
        ],
      },
    ],
  },
  {
    path: '/auth',
    name: 'auth',
    redirect: '/auth/register',
    component: () => import('./auth/AuthLayout.vue'),
    children: [
      {
        path: '/auth/login',
        meta: { auth: false },
        component: () => import('./auth/LoginView.vue'),
      },
      {
        path: '/auth/register',
        meta: { auth: false },
        component: () => import('./auth/RegisterView.vue'),
      },
      {
        path: '/auth/forget',
        meta: { auth: false },
        component: () => import('./auth/ForgetView.vue'),
      },
    ],
  },
  {
    path: '/:pathMatch(.*)*',
    name: '404 NotFound',
    component: () => import('./NotFound.vue'),
  },
]

/** Where the navigation must go instead, or true to let it through. */
export function signInGuard(to: RouteLocationNormalized, signedIn: boolean) {
  if (to.meta.auth === true && !signedIn) {
    return { path: '/auth/login', query: { redirect: to.fullPath } }
  }
  // Registration and password reset stay reachable while signed in; only sign-in does not.
  if (to.path === '/auth/login' && signedIn) return { path: '/' }
  return true
}

export function createAppRouter(history: RouterHistory = createWebHistory()) {
  const router = createRouter({
    history,
    routes,
    strict: true,
    scrollBehavior: () => ({ left: 0, top: 0 }),
  })
  router.beforeEach((to) => signInGuard(to, isLoggedIn()))
  return router
}
