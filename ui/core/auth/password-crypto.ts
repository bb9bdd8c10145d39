// Passwords travel to the service only encrypted: RSA with PKCS#1 v1.5 padding under the
// service's public key (a deployment setting), as standard Base64 of the full key-length block.
import forge from 'node-forge'
import { settings } from '../settings'

let parsed: { pem: string; key: forge.pki.rsa.PublicKey } | undefined

function publicKey(pem: string): forge.pki.rsa.PublicKey {
  if (parsed?.pem !== pem) parsed = { pem, key: forge.pki.publicKeyFromPem(pem) }
  return parsed.key
}

/**
 * The Base64 ciphertext, or false when the password cannot be encrypted: longer than the key
 * allows (245 bytes of UTF-8 for a 2048-bit key) or no usable key configured.
 */
export function encryptPassword(
  password: string,
  pem: string = settings.rsaPublicKey,
): string | false {
  const bytes = new TextEncoder().encode(password)
  try {
    const key = publicKey(pem)
    const room = Math.ceil(key.n.bitLength() / 8) - 11
    if (bytes.length > room) return false
    let binary = ''
    for (const byte of bytes) binary += String.fromCharCode(byte)
    return forge.util.encode64(key.encrypt(binary, 'RSAES-PKCS1-V1_5'))
  } catch (error) {
    console.error('password encryption failed', error)
    return false
  }
}
