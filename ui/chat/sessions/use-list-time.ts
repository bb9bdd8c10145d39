// The list time of the session rows, kept fresh by one minute clock shared by every row rather
// than a timer per row: rows come and go by the dozen while the list scrolls.
import { computed, onBeforeUnmount, ref, type Ref } from 'vue'
import { listTime, systemNow, type Now } from '@/core/time-text'

const REFRESH_MS = 60_000

const minute = ref(0)
let users = 0
let timer: ReturnType<typeof setInterval> | undefined

/**
 * The row's time text: recomputed when its time changes and once a minute, so that "N分钟前" and
 * "刚刚" move on; older texts come out the same and leave the row untouched.
 */
export function useListTime(updatedAt: Ref<string>, now: Now = systemNow) {
  if (users++ === 0) timer = setInterval(() => minute.value++, REFRESH_MS)
  onBeforeUnmount(() => {
    if (--users === 0) clearInterval(timer)
  })
  return computed(() => {
    void minute.value
    return listTime(updatedAt.value, now)
  })
}
