export const ApiErrorCode = {
  Network: -1,
  Timeout: -2,
  Unknown: -3,
  NoAttempt: -4,
  Business: 400,
} as const

export class ApiError extends Error {
  constructor(
    readonly errcode: number,
    message: string,
  ) {
    super(message)
    this.name = 'ApiError'
  }
}
