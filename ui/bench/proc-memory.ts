// Reads processes and their memory from /proc, for the memory benchmarks.
import { readFileSync, readdirSync } from 'node:fs'

/** Every process below `root`, found through the parent ids in /proc. */
export function descendants(root: number): number[] {
  const children = new Map<number, number[]>()
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8')
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1])
      children.set(parent, [...(children.get(parent) ?? []), Number(entry)])
    } catch {
      // ended while we looked
    }
  }
  const found: number[] = []
  const todo = [...(children.get(root) ?? [])]
  while (todo.length > 0) {
    const pid = todo.pop()!
    found.push(pid)
    todo.push(...(children.get(pid) ?? []))
  }
  return found
}

/** A process's command line ('' once it has ended). */
export function commandLine(pid: number): string {
  try {
    return readFileSync(`/proc/${pid}/cmdline`, 'utf8')
  } catch {
    return ''
  }
}

export interface ProcessMemory {
  /** proportional set size: shared pages split among the processes mapping them */
  pssKb: number
  /** the anonymous and shared-memory part of the PSS: what the process allocated */
  allocatedKb: number
  /** written pages no other process can share */
  privateDirtyKb: number
}

/** One process's memory in kB (all zero once it has ended). */
export function processMemory(pid: number): ProcessMemory {
  try {
    const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8')
    const field = (name: string) =>
      Number(new RegExp(`^${name}:\\s+(\\d+)`, 'm').exec(rollup)?.[1] ?? 0)
    return {
      pssKb: field('Pss'),
      allocatedKb: field('Pss_Anon') + field('Pss_Shmem'),
      privateDirtyKb: field('Private_Dirty'),
    }
  } catch {
    return { pssKb: 0, allocatedKb: 0, privateDirtyKb: 0 }
  }
}
