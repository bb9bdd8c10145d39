import { describe, expect, it } from 'vitest'
import { fileAddress, sizeText } from './stored-file'

describe('the absolute address of a stored file', () => {
  const base = 'https://im.example.test/'
  it.each([
    ['', ''],
    ['   ', ''],
    ['/files/a.png', 'https://im.example.test/files/a.png'],
    ['files/a.png', 'https://im.example.test/files/a.png'],
    ['//cdn/x.png', 'http://cdn/x.png'],
    [' HTTPS://cdn.test/y.png ', 'HTTPS://cdn.test/y.png'],
    ['http://cdn.test/y.png', 'http://cdn.test/y.png'],
    ['blob:http://page/1', 'blob:http://page/1'],
    ['data:image/png;base64,AA', 'data:image/png;base64,AA'],
  ])('%j becomes %j', (path, address) => {
    expect(fileAddress(path, base, 'http:')).toBe(address)
  })
})

describe('the size text', () => {
  it.each([
    [0, '0'],
    [undefined, '0'],
    [1, '1.00Bytes'],
    [999, '999.00Bytes'],
    [1000, '1.00KB'],
    [1536, '1.54KB'],
    [104857600, '104.86MB'],
    [1e12, '1.00TB'],
    [5e27, '5000.00YB'],
  ])('%s bytes read %s', (bytes, text) => {
    expect(sizeText(bytes)).toBe(text)
  })
})
