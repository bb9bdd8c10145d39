import js from '@eslint/js'
import prettier from 'eslint-config-prettier'
import vue from 'eslint-plugin-vue'
import globals from 'globals'
import tseslint from 'typescript-eslint'

// Which way imports may point. core/ is the foundation and imports no other folder; realtime/ and
// desktop/ serve the features on top of it; the feature folders plug in by registration
// (core/feature.ts) and reach into another feature only where ALLOWED says, through the ports
// and records of chat/model/; layout/ composes the features, and the entry (main.ts, App.vue,
// features.ts) composes everything.
const FEATURES = ['chat', 'contact', 'note', 'rtc', 'search', 'settings']
/** What each feature may import of the others. */
const ALLOWED = {
  chat: [],
  contact: ['chat/model/'],
  note: [],
  rtc: ['chat/model/'],
  search: ['chat/model/'],
  settings: ['chat/model/'],
}
const SERVICES = ['realtime', 'desktop']
const ENTRY = ['main(\\.ts)?$', 'App\\.vue$', 'features(\\.ts)?$']
const folder = (name) => `${name}(/|$)`
/** Another feature's folder, but for the parts of it that `self` is allowed. */
const otherFeatures = (self) =>
  FEATURES.filter((name) => name !== self).map((name) => {
    const allowed = ALLOWED[self].filter((part) => part.startsWith(`${name}/`))
    if (allowed.length === 0) return folder(name)
    const parts = allowed.map((part) => part.slice(name.length + 1)).join('|')
    return `${name}(/(?!(${parts}))|$)`
  })

/**
 * Forbids the given top-level folders (regular-expression fragments) to every file under `from`,
 * whether written as '@/x' or as a relative path that climbs out of `from`: one '../' per level
 * of nesting, so that '../settings' inside core/auth/ still means core/settings.ts.
 */
function boundary(from, forbidden, message) {
  return [1, 2, 3, 4].map((depth) => ({
    files: [`${from}/${'*/'.repeat(depth - 1)}*.{ts,vue}`],
    rules: {
      'no-restricted-imports': [
        'error',
        {
          patterns: [{ regex: `^(@/|(\\.\\./){${depth}})(${forbidden.join('|')})`, message }],
        },
      ],
    },
  }))
}

const boundaries = [
  ...boundary(
    'core',
    [...FEATURES, ...SERVICES, 'layout'].map(folder).concat(ENTRY),
    'core/ is the foundation: the other folders plug into it by registration (core/feature.ts).',
  ),
  ...SERVICES.flatMap((name) =>
    boundary(
      name,
      [...FEATURES, 'layout'].map(folder).concat(ENTRY),
      `${name}/ serves the features; they hand it their handlers, it never imports them.`,
    ),
  ),
  ...FEATURES.flatMap((name) =>
    boundary(
      name,
      [...otherFeatures(name), folder('layout'), ...ENTRY],
      `A feature imports core/, realtime/, desktop/ and ${ALLOWED[name].join(', ') || 'no other feature'}; it registers the rest.`,
    ),
  ),
  ...boundary('layout', ENTRY, 'layout/ sits below the entry that composes it.'),
]

export default tseslint.config(
  {
    ignores: [
      'dist/**',
      'dist-rtc-stand-in/**',
      'node_modules/**',
      'test-results/**',
      'playwright-report/**',
    ],
  },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  ...vue.configs['flat/recommended'],
  {
    files: ['**/*.vue'],
    languageOptions: { parserOptions: { parser: tseslint.parser } },
  },
  {
    languageOptions: {
      globals: { ...globals.browser, ...globals.node, __APP_VERSION__: 'readonly' },
    },
    rules: {
      'vue/multi-word-component-names': 'off',
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_' }],
    },
  },
  ...boundaries,
  prettier,
)
