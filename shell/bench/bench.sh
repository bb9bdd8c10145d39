#!/usr/bin/env bash
# Start-up and memory baseline: the shell against Chromium in --app mode showing the same
# built interface, in one run. Prints time to first paint, summed PSS after 10 s idle and
# the shell executable's size, with the ratios. A baseline to watch, not a pass/fail test.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
SHELL_BIN="${QUORIL_SHELL_BIN:-}"
if [[ -z "$SHELL_BIN" ]]; then
  for preset in release debug; do
    if [[ -x "$ROOT/build/$preset/shell/QuorilIM" ]]; then
      SHELL_BIN="$ROOT/build/$preset/shell/QuorilIM"
      break
    fi
  done
fi
DIST="${QUORIL_UI_DIST:-$ROOT/ui/dist}"
IDLE_SECONDS="${BENCH_IDLE_SECONDS:-10}"
[[ -x "$SHELL_BIN" ]] || { echo "bench: build the shell first (cmake --build --preset release)" >&2; exit 1; }
[[ -f "$DIST/index.html" ]] || { echo "bench: build the interface first (cd ui && npm run build)" >&2; exit 1; }
command -v import >/dev/null || { echo "bench: needs ImageMagick's import" >&2; exit 1; }

# Each measurement gets its own 800x600 X server so the window is the whole screen.
if [[ "${1:-}" != "--measure" ]]; then
  results=""
  for target in shell chromium; do
    results+="$(xvfb-run -a -s "-screen 0 800x600x24" dbus-run-session -- \
      env QUORIL_SHELL_BIN="$SHELL_BIN" QUORIL_UI_DIST="$DIST" "$0" --measure "$target" 2>/dev/null)"$'\n'
  done
  python3 - "$results" "$(stat -c %s "$SHELL_BIN")" "$SHELL_BIN" <<'PY'
import sys
rows = {f[0]: (int(f[1]), int(f[2])) for f in (l.split() for l in sys.argv[1].splitlines()) if len(f) == 3}
if set(rows) != {"shell", "chromium"}:
    sys.exit("bench: a measurement failed: %r" % sys.argv[1])
(s_ms, s_kb), (c_ms, c_kb) = rows["shell"], rows["chromium"]
print("%-10s%14s%18s" % ("", "first paint", "PSS after idle"))
print("%-10s%11d ms%15.1f MB" % ("shell", s_ms, s_kb / 1024))
print("%-10s%11d ms%15.1f MB" % ("chromium", c_ms, c_kb / 1024))
print("%-10s%14.2f%18.2f   (shell / chromium)" % ("ratio", s_ms / c_ms, s_kb / c_kb))
print("shell executable: %.1f MB (%s)" % (int(sys.argv[2]) / 1048576, sys.argv[3]))
PY
  exit 0
fi

target="$2"
work="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Any contrast below the top 60 px (where Chromium draws its own frame) is the interface's
# first content, even if only its loading indicator; a blank or cleared window has none.
# Resolution is one capture, about half a second here.
painted() {
  local sd
  sd="$(import -silent -window root png:- 2>/dev/null |
        convert - -crop 800x520+0+60 -colorspace gray -format '%[fx:maxima-minima]' info: 2>/dev/null || echo 0)"
  python3 -c "import sys; sys.exit(0 if float('$sd') > 0.05 else 1)"
}

now_ms() { date +%s%3N; }

# Sum of PSS over a process and all its descendants.
tree_pss_kb() {
  python3 - "$1" <<'PY'
import os, sys
root = int(sys.argv[1])
children = {}
for d in os.listdir('/proc'):
    if d.isdigit():
        try:
            stat = open(f'/proc/{d}/stat').read()
            ppid = int(stat.rsplit(')', 1)[1].split()[1])
            children.setdefault(ppid, []).append(int(d))
        except OSError:
            pass
total, todo = 0, [root]
while todo:
    pid = todo.pop()
    todo += children.get(pid, [])
    try:
        for line in open(f'/proc/{pid}/smaps_rollup'):
            if line.startswith('Pss:'):
                total += int(line.split()[1])
    except OSError:
        pass
print(total)
PY
}

start="$(now_ms)"
if [[ "$target" == "shell" ]]; then
  XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config" \
    "$QUORIL_SHELL_BIN" &
  pids+=($!)
else
  port=$((20000 + $$ % 5000))
  # Static server with the history-mode fallback the interface's router needs.
  python3 - "$QUORIL_UI_DIST" "$port" <<'PY' &
import functools, http.server, os, sys
root, port = sys.argv[1], int(sys.argv[2])
class SPA(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *a): pass
    def send_head(self):
        path = self.translate_path(self.path)
        if not os.path.exists(path) and '.' not in os.path.basename(self.path.split('?')[0]):
            self.path = '/index.html'
        return super().send_head()
http.server.ThreadingHTTPServer(('127.0.0.1', port), functools.partial(SPA, directory=root)).serve_forever()
PY
  pids+=($!)
  for _ in $(seq 50); do python3 -c "import socket; socket.create_connection(('127.0.0.1', $port))" 2>/dev/null && break; sleep 0.1; done
  start="$(now_ms)"
  /usr/bin/chromium --app="http://127.0.0.1:$port/" --window-size=800,600 --window-position=0,0 \
    --no-sandbox --disable-gpu --disable-background-networking --disable-component-update \
    --disable-sync --no-first-run --user-data-dir="$work/profile" &
  pids+=($!)
fi
app_pid="${pids[-1]}"

until painted; do
  (( $(now_ms) - start < 60000 )) || { echo "bench: $target never painted" >&2; exit 1; }
  sleep 0.02
done
first_paint=$(( $(now_ms) - start ))
sleep "$IDLE_SECONDS"
echo "$target $first_paint $(tree_pss_kb "$app_pid")"
