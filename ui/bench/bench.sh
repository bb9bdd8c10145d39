#!/usr/bin/env bash
# Session list and history paging, live bursts, the quick switcher over 10,000 entries and a
# day-long memory soak in Chromium; expects ui/dist to be built (scripts/build does).
set -euo pipefail
cd "$(dirname "$0")/.."
# The memory soak runs against the real service; make bench has just built the release one.
if [ -z "${QUORIL_SERVICE_BIN:-}" ] && [ -x ../build/release/service/quoril-service ]; then
  export QUORIL_SERVICE_BIN="$PWD/../build/release/service/quoril-service"
fi
PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npx playwright test --config bench/playwright.config.ts
