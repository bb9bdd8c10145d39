// The renderer's main-thread tasks while a scenario runs, read from the browser's trace.
import type { Page } from '@playwright/test'

interface TraceEvent {
  name: string
  ph: string
  pid: number
  tid: number
  dur?: number
  tdur?: number
  args?: { name?: string }
}

/**
 * The renderer's main-thread tasks while `run` runs, from the browser's trace: wall time and the
 * thread's own CPU time of each. On a machine shared with other work the wall time of a task
 * grows with the load; its CPU time does not.
 */
export async function traceMainThread(page: Page, run: () => Promise<void>) {
  const browser = page.context().browser()!
  await browser.startTracing(page, {
    categories: ['toplevel', 'disabled-by-default-devtools.timeline'],
  })
  await run()
  const { traceEvents } = JSON.parse((await browser.stopTracing()).toString()) as {
    traceEvents: TraceEvent[]
  }
  const mains = new Set(
    traceEvents
      .filter((e) => e.name === 'thread_name' && e.args?.name === 'CrRendererMain')
      .map((e) => `${e.pid}:${e.tid}`),
  )
  const byThread = new Map<string, TraceEvent[]>()
  for (const e of traceEvents) {
    const thread = `${e.pid}:${e.tid}`
    if (e.name !== 'RunTask' || e.ph !== 'X' || !mains.has(thread)) continue
    byThread.set(thread, [...(byThread.get(thread) ?? []), e])
  }
  const cpu = (tasks: TraceEvent[]) => tasks.reduce((sum, e) => sum + (e.tdur ?? 0), 0)
  const tasks = [...byThread.values()].sort((x, y) => cpu(y) - cpu(x))[0] ?? []
  const ms = (us: number) => us / 1000
  return {
    longestTaskMs: ms(Math.max(0, ...tasks.map((e) => e.dur ?? 0))),
    longestTaskCpuMs: ms(Math.max(0, ...tasks.map((e) => e.tdur ?? 0))),
    tasksOver50CpuMs: tasks.filter((e) => (e.tdur ?? 0) > 50_000).length,
    cpuMs: ms(cpu(tasks)),
  }
}
