import type { RouteRecordRaw } from 'vue-router'

/** A signed-in section drawn as an empty pane, for a feature whose own view is not there yet. */
export function emptySection(
  path: string,
  props: { title?: string; text?: string },
  name?: string,
) {
  const route: RouteRecordRaw = {
    path,
    meta: { auth: true },
    component: () => import('./EmptyPane.vue'),
    props,
  }
  if (name) route.name = name
  return route
}
