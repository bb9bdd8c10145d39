import { constants, generateKeyPairSync, privateDecrypt } from 'node:crypto'
import { describe, expect, it, vi } from 'vitest'
import { encryptPassword } from './password-crypto'

// A throwaway pair of the service's kind: 2048-bit modulus, exponent 65537.
const { publicKey, privateKey } = generateKeyPairSync('rsa', {
  modulusLength: 2048,
  publicExponent: 65537,
  publicKeyEncoding: { type: 'spki', format: 'pem' },
  privateKeyEncoding: { type: 'pkcs8', format: 'pem' },
})

/** Undoes the RSA step and checks the block is PKCS#1 v1.5 type 2 before reading the message. */
function decrypt(base64: string): string {
  const block = privateDecrypt(
    { key: privateKey, padding: constants.RSA_NO_PADDING },
    Buffer.from(base64, 'base64'),
  )
  expect([block[0], block[1]]).toEqual([0, 2])
  const separator = block.indexOf(0, 2)
  // At least eight random padding bytes, none of them zero.
  expect(separator).toBeGreaterThanOrEqual(10)
  return block.subarray(separator + 1).toString('utf8')
}

describe('password encryption', () => {
  it('gives a fresh 256-byte block each time that the service key decrypts to the password', () => {
    const password = 'pass-密码-🔑'
    const first = encryptPassword(password, publicKey)
    const second = encryptPassword(password, publicKey)
    if (first === false || second === false) throw new Error('encryption failed')

    expect(first).not.toBe(second)
    for (const text of [first, second]) {
      expect(text).toMatch(/^[A-Za-z0-9+/]+={0,2}$/)
      expect(Buffer.from(text, 'base64')).toHaveLength(256)
      expect(decrypt(text)).toBe(password)
    }
  })

  it('takes up to 245 bytes of UTF-8 and refuses one byte more', () => {
    const longest = 'a'.repeat(242) + '密'
    const encrypted = encryptPassword(longest, publicKey)
    expect(encrypted !== false && decrypt(encrypted)).toBe(longest)
    expect(encryptPassword('a'.repeat(246), publicKey)).toBe(false)
    // 82 characters, but 246 bytes.
    expect(encryptPassword('密'.repeat(82), publicKey)).toBe(false)
  })

  it('yields false without a usable key', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {})
    expect(encryptPassword('secret', '')).toBe(false)
    expect(
      encryptPassword('secret', '-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----'),
    ).toBe(false)
  })
})
