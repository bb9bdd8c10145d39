#!/usr/bin/env bash
# Session list and history paging in Chromium; expects ui/dist to be built (scripts/build does).
set -euo pipefail
cd "$(dirname "$0")/.."
PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npx playwright test --config bench/playwright.config.ts
