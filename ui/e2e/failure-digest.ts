// Repeats each failure's error at the very end of the run, so a log that keeps only its tail
// still says what went wrong and where. A test that failed and then passed when run again is
// listed too, marked flaky.
import type { FullResult, Reporter, TestCase, TestResult } from '@playwright/test/reporter'

const ANSI = new RegExp(String.fromCharCode(27) + '\\[[0-9;]*m', 'g')
const LINES_PER_ERROR = 14

export default class FailureDigest implements Reporter {
  private readonly failures: { test: TestCase; result: TestResult }[] = []

  onTestEnd(test: TestCase, result: TestResult) {
    if (
      result.status !== 'passed' &&
      result.status !== 'skipped' &&
      result.status !== test.expectedStatus
    ) {
      this.failures.push({ test, result })
    }
  }

  onEnd(_result: FullResult) {
    if (this.failures.length === 0) return
    console.log('\nFailures, in short:')
    for (const { test, result } of this.failures) {
      const flaky = test.outcome() === 'flaky' ? ', flaky: passed when run again' : ''
      const title = test.titlePath().filter(Boolean).join(' › ')
      console.log(`\n✘ ${title} (${result.status}${flaky})`)
      for (const error of result.errors) {
        const text = (error.message ?? error.value ?? '').replace(ANSI, '')
        const where = error.location ? `    at ${error.location.file}:${error.location.line}` : ''
        console.log(text.split('\n').slice(0, LINES_PER_ERROR).join('\n'))
        if (where) console.log(where)
      }
    }
  }
}
