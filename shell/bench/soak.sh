#!/usr/bin/env bash
# The day-long memory soak in the desktop shell (ui/bench/shell-memory-soak.bench.ts): the shell
# driven through WebKitWebDriver under its own Xvfb receives SOAK_MESSAGES (default 50,000)
# messages from the real service; prints the summed PSS of the shell's processes after the first
# 1,000 and at the end. Driving the window needs --automation, which only debug builds accept,
# so this builds the debug shell; the service is the release one when built, else the debug one.
#   SOAK_MESSAGES=5000 shell/bench/soak.sh     a shorter day for trying it out
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$ROOT"
[[ -f ui/dist/index.html ]] || { echo "soak: build the interface first (cd ui && npx vite build)" >&2; exit 1; }
cmake --preset debug >/dev/null
cmake --build --preset debug --target QuorilIM
if [[ -z "${QUORIL_SERVICE_BIN:-}" ]]; then
  for preset in release debug; do
    if [[ -x "build/$preset/service/quoril-service" ]]; then
      export QUORIL_SERVICE_BIN="$ROOT/build/$preset/service/quoril-service"
      break
    fi
  done
fi
[[ -n "${QUORIL_SERVICE_BIN:-}" ]] || cmake --build --preset debug --target quoril-service
cd ui
QUORIL_SHELL_AUTOMATION_BIN="$ROOT/build/debug/shell/QuorilIM" PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 \
  npx playwright test --config bench/playwright.config.ts shell-memory-soak
