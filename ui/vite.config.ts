import { fileURLToPath, URL } from 'node:url'
import { availableParallelism } from 'node:os'
import vue from '@vitejs/plugin-vue'
import { defineConfig } from 'vitest/config'
import pkg from './package.json' with { type: 'json' }

export default defineConfig({
  plugins: [vue()],
  define: { __APP_VERSION__: JSON.stringify(pkg.version) },
  resolve: {
    alias: { '@': fileURLToPath(new URL('.', import.meta.url)) },
  },
  server: { port: 1420, strictPort: true },
  preview: { port: 4173, strictPort: true },
  build: { outDir: 'dist', emptyOutDir: true, chunkSizeWarningLimit: 1500 },
  test: {
    environment: 'happy-dom',
    environmentOptions: {
      // Pages under test reference built scripts that do not exist here; loading them is not the point.
      happyDOM: {
        settings: {
          disableJavaScriptFileLoading: true,
          handleDisabledFileLoadingAsSuccess: true,
        },
      },
    },
    // The toolkit's package points plain resolution at its CommonJS build, whose pre-bundle exposes
    // only a default export: every named component would import as undefined and render nothing.
    // Its form validator has the same trouble: the CommonJS build's default export arrives
    // wrapped, and every form rule check throws "not a constructor".
    alias: [
      { find: /^naive-ui$/, replacement: 'naive-ui/es/index.mjs' },
      { find: /^async-validator$/, replacement: 'async-validator/dist-web/index.js' },
    ],
    setupFiles: ['./vitest.setup.ts'],
    include: ['**/*.test.ts'],
    exclude: ['node_modules/**', 'dist/**', 'e2e/**'],
    // Pre-bundling the component toolkit and icons once keeps test files that route to real
    // views from re-transforming hundreds of modules each. The editor's packages are bundled
    // together, so that they share one copy of @codemirror/state: two copies break its checks.
    deps: {
      optimizer: {
        client: {
          enabled: true,
          include: [
            'naive-ui',
            '@icon-park/vue-next',
            '@codemirror/commands',
            '@codemirror/lang-markdown',
            '@codemirror/language',
            '@codemirror/state',
            '@codemirror/view',
          ],
        },
      },
    },
    // Every processor: by default one is left idle, which on two cores halves the pace.
    maxWorkers: availableParallelism(),
    restoreMocks: true,
    unstubGlobals: true,
    // The first test that routes to a view pays for transforming the component toolkit, which
    // takes seconds on a busy two-core machine.
    testTimeout: 20_000,
  },
})
