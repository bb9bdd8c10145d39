// Code messages highlighted for their language. Only the languages the composer offers are
// loaded; any other key is shown as plain text. The highlighter escapes the code itself, and its
// output still passes the code allow-list before it becomes markup.
import hljs from 'highlight.js/lib/core'
import bash from 'highlight.js/lib/languages/bash'
import go from 'highlight.js/lib/languages/go'
import ini from 'highlight.js/lib/languages/ini'
import java from 'highlight.js/lib/languages/java'
import javascript from 'highlight.js/lib/languages/javascript'
import json from 'highlight.js/lib/languages/json'
import makefile from 'highlight.js/lib/languages/makefile'
import markdown from 'highlight.js/lib/languages/markdown'
import nginx from 'highlight.js/lib/languages/nginx'
import php from 'highlight.js/lib/languages/php'
import protobuf from 'highlight.js/lib/languages/protobuf'
import python from 'highlight.js/lib/languages/python'
import rust from 'highlight.js/lib/languages/rust'
import sql from 'highlight.js/lib/languages/sql'
import typescript from 'highlight.js/lib/languages/typescript'
import yaml from 'highlight.js/lib/languages/yaml'
import { sanitizeHighlightedCode } from './sanitize'
import { escapeHtml } from './text-markup'

const LANGUAGES = {
  php,
  java,
  python,
  go,
  javascript,
  typescript,
  json,
  sql,
  rust,
  markdown,
  nginx,
  yaml,
  protobuf,
  shell: bash,
  makefile,
  ini,
}
for (const [name, language] of Object.entries(LANGUAGES)) hljs.registerLanguage(name, language)

export function highlightCode(code: string, lang: string): string {
  const key = lang.toLowerCase()
  const known = Object.hasOwn(LANGUAGES, key)
  const html = known
    ? hljs.highlight(code, { language: key, ignoreIllegals: true }).value
    : escapeHtml(code)
  return sanitizeHighlightedCode(html)
}

export function lineCount(code: string): number {
  return code.split('\n').length
}
