// The list time of a row, kept fresh: recomputed when the time changes and, while it is less than
// 30 minutes old (and so may read "N分钟前"), once a minute.
import { computed, onBeforeUnmount, ref, watch, type Ref } from 'vue'
import { listTime, timeInstant, systemNow, type Now } from './time-text'

const REFRESH_MS = 60_000
const FRESH_MS = 30 * 60_000

export function useListTime(updatedAt: Ref<string>, now: Now = systemNow) {
  const tick = ref(0)
  let timer: ReturnType<typeof setInterval> | undefined

  const stop = () => {
    if (timer !== undefined) clearInterval(timer)
    timer = undefined
  }

  const isFresh = () => now() - timeInstant(updatedAt.value) < FRESH_MS

  watch(
    updatedAt,
    () => {
      stop()
      if (!isFresh()) return
      timer = setInterval(() => {
        tick.value++
        if (!isFresh()) stop()
      }, REFRESH_MS)
    },
    { immediate: true },
  )
  onBeforeUnmount(stop)

  return computed(() => {
    void tick.value
    return listTime(updatedAt.value, now)
  })
}
