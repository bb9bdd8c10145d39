// Vue only warns when a component resolves to nothing and then renders empty markup, which lets a
// view test pass without drawing anything. Every Vue warning in a test is a failure instead.
import { config } from '@vue/test-utils'
import { afterEach, expect } from 'vitest'

const warnings: string[] = []
config.global.config.warnHandler = (message) => {
  warnings.push(message)
}

afterEach(() => {
  expect(warnings.splice(0), 'Vue warnings').toEqual([])
})
