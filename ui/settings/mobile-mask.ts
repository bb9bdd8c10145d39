/**
 * Hides the middle of a mobile number: in the first run of eleven digits, the 4th to 7th become
 * "****". Other text stays; text without eleven digits in a row is returned unchanged.
 */
export function maskMobile(text: string): string {
  return text.replace(/(\d{3})\d{4}(\d{4})/, '$1****$2')
}
