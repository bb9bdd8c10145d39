import {
  createRouter,
  createWebHistory,
  type RouteComponent,
  type RouteLocationNormalized,
  type RouteRecordRaw,
  type RouterHistory,
} from 'vue-router'
import { isLoggedIn } from './auth-token'

/** The views a signed-out user works in. */
export const AUTH_PATHS = ['/auth/login', '/auth/register', '/auth/forget']

export interface AppRouterOptions {
  history?: RouterHistory
  /** The view of `/` that frames the signed-in sections (the main layout). */
  layout: RouteComponent | (() => Promise<RouteComponent>)
  /** What the features register, children of `/`. */
  sections: RouteRecordRaw[]
}

/** The route table: the features' sections inside the layout, then sign-in and page-not-found. */
export function appRoutes(
  layout: AppRouterOptions['layout'],
  sections: RouteRecordRaw[],
): RouteRecordRaw[] {
  return [
    {
      path: '/',
      name: 'home',
      meta: { auth: true },
      component: layout,
      redirect: '/message',
      children: [
        ...sections,
        {
          path: '/example',
          name: 'example',
          meta: { auth: false },
          component: () => import('./ExamplePage.vue'),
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
}

/** Where the navigation must go instead, or true to let it through. */
export function signInGuard(to: RouteLocationNormalized, signedIn: boolean) {
  if (to.meta.auth === true && !signedIn) {
    return { path: '/auth/login', query: { redirect: to.fullPath } }
  }
  // Registration and password reset stay reachable while signed in; only sign-in does not.
  if (to.path === '/auth/login' && signedIn) return { path: '/' }
  return true
}

export function createAppRouter({
  history = createWebHistory(),
  layout,
  sections,
}: AppRouterOptions) {
  const router = createRouter({
    history,
    routes: appRoutes(layout, sections),
    strict: true,
    scrollBehavior: () => ({ left: 0, top: 0 }),
  })
  router.beforeEach((to) => signInGuard(to, isLoggedIn()))
  return router
}
