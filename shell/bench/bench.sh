#!/usr/bin/env bash
# Start-up and memory baseline: the shell against Chromium in --app mode showing the same
# built interface with the same settings.js. Prints the median time to first paint, summed PSS
# and private memory after 10 s idle over BENCH_RUNS rounds (default 3; the targets take turns
# so that load from elsewhere on the machine hits them alike), the ratios, and the executable's
# size. The shell runs as shipped and with GPU compositing forced on, which its rendering policy
# avoids when only software GL is available (as under Xvfb). Then the day-long memory soak in the
# shell (soak.sh; BENCH_SHELL_SOAK=0 leaves it out). A baseline, not a test.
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
RUNS="${BENCH_RUNS:-3}"
[[ -x "$SHELL_BIN" ]] || { echo "bench: build the shell first (cmake --build --preset release)" >&2; exit 1; }
[[ -f "$DIST/index.html" ]] || { echo "bench: build the interface first (cd ui && npm run build)" >&2; exit 1; }

# Each measurement gets its own 800x600 X server so the window is the whole screen.
if [[ "${1:-}" != "--measure" ]]; then
  results=""
  errors="$(mktemp)"
  trap 'rm -f "$errors"' EXIT
  for _ in $(seq "$RUNS"); do
    for target in shell shell-composited chromium; do
      # A failed measurement says so and what it wrote; under set -e a failing command
      # substitution would otherwise end the script without a word.
      if ! line="$(xvfb-run -a -s "-screen 0 800x600x24" dbus-run-session -- \
        env QUORIL_SHELL_BIN="$SHELL_BIN" QUORIL_UI_DIST="$DIST" "$0" --measure "$target" 2>"$errors")"; then
        echo "bench: the $target measurement failed:" >&2
        sed 's/^/  /' "$errors" >&2
      fi
      results+="$line"$'\n'
    done
  done
  python3 - "$results" "$(stat -c %s "$SHELL_BIN")" "$SHELL_BIN" "$RUNS" <<'PY'
import statistics, sys
names = ("shell", "shell-composited", "chromium")
runs = {n: [] for n in names}
for f in (l.split() for l in sys.argv[1].splitlines()):
    if len(f) == 4 and f[0] in runs:
        runs[f[0]].append(tuple(int(v) for v in f[1:]))
if not all(runs.values()):
    sys.exit("bench: no measurement of %s succeeded" % ", ".join(n for n, r in runs.items() if not r))
rows = {n: [statistics.median(v) for v in zip(*r)] for n, r in runs.items()}
c_ms, c_kb, _ = rows["chromium"]
print("median of %s rounds" % sys.argv[4])
for name, r in runs.items():
    if len(r) != int(sys.argv[4]):
        print("%s: only %d rounds measured (the failures are above)" % (name, len(r)))
print("%-18s%14s%18s%16s%14s" % ("", "first paint", "PSS after idle", "ratio (÷chr.)", "private"))
for name in names:
    ms, kb, private_kb = rows[name]
    print("%-18s%11d ms%15.1f MB%9.2f /%5.2f%11.1f MB" %
          (name, ms, kb / 1024, ms / c_ms, kb / c_kb, private_kb / 1024))
print("shell-composited: WEBKIT_FORCE_COMPOSITING_MODE=1 (GPU compositing on software GL)")
print("private: memory no other process shares; PSS also counts a share of pages mapped by")
print("others, so other browsers running on the machine lower a target's PSS")
print("shell executable: %.1f MB (%s)" % (int(sys.argv[2]) / 1048576, sys.argv[3]))
PY
  # A day of messages in the shell, the counterpart of the interface's memory soak in Chromium.
  [[ "${BENCH_SHELL_SOAK:-1}" == 0 ]] || "$ROOT/shell/bench/soak.sh"
  exit 0
fi

target="$2"
work="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  # Chromium's helper processes outlive the launcher a moment and still write into the profile,
  # which made the removal (and so the measurement) fail: end them first.
  for _ in $(seq 50); do
    pkill -f -- "--user-data-dir=$work/" || break
    sleep 0.1
  done
  rm -rf "$work"
}
trap cleanup EXIT

# Both read the same deployment settings, so neither shows the missing-settings notice.
cat > "$work/settings.js" <<'JS'
window.__QUORIL_SETTINGS__ = { apiBaseUrl: 'http://127.0.0.1:9', rsaPublicKey: 'bench' };
JS

# Waits for the interface's first content and prints the milliseconds since $1 (epoch ms).
# Any contrast below the top 60 px (where Chromium draws its own frame) counts, even only the
# loading indicator; a blank or cleared window has none. Reads the screen through Xlib
# directly so each look costs a few milliseconds, not a process start.
first_paint_ms() {
  python3 - "$1" <<'PY'
import ctypes, sys, time
x = ctypes.cdll.LoadLibrary("libX11.so.6")
class XImage(ctypes.Structure):
    _fields_ = [(n, ctypes.c_int) for n in ("width", "height", "xoffset", "format")] + \
        [("data", ctypes.POINTER(ctypes.c_ubyte))] + \
        [(n, ctypes.c_int) for n in ("byte_order", "bitmap_unit", "bitmap_bit_order",
                                     "bitmap_pad", "depth", "bytes_per_line", "bits_per_pixel")]
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XGetImage.restype = ctypes.POINTER(XImage)
x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + \
    [ctypes.c_uint] * 2 + [ctypes.c_ulong, ctypes.c_int]
x.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
display = x.XOpenDisplay(None)
root = x.XDefaultRootWindow(display)
start = int(sys.argv[1]) / 1000
def contrast():
    ptr = x.XGetImage(display, root, 0, 60, 800, 520, 0xFFFFFF, 2)  # ZPixmap
    img = ptr.contents
    greens = [img.data[y * img.bytes_per_line + xx * 4 + 1]
              for y in range(0, img.height, 4) for xx in range(0, img.width, 4)]
    x.XDestroyImage(ptr)
    return max(greens) - min(greens)
while time.time() - start < 60:
    if contrast() > 12:
        print(round((time.time() - start) * 1000))
        sys.exit(0)
    time.sleep(0.02)
sys.exit("bench: the interface never painted")
PY
}

now_ms() { date +%s%3N; }

start="$(now_ms)"
if [[ "$target" == shell* ]]; then
  [[ "$target" == "shell-composited" ]] && export WEBKIT_FORCE_COMPOSITING_MODE=1
  QUORIL_SETTINGS_JS="$work/settings.js" \
    XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config" \
    "$QUORIL_SHELL_BIN" &
  pids+=($!)
else
  port=$((20000 + $$ % 5000))
  # Static server with the history-mode fallback the interface's router needs.
  python3 - "$QUORIL_UI_DIST" "$port" "$work/settings.js" <<'PY' &
import functools, http.server, os, sys
root, port, settings = sys.argv[1], int(sys.argv[2]), sys.argv[3]
class SPA(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *a): pass
    def translate_path(self, path):
        if path.split('?')[0] == '/settings.js':
            return settings
        return super().translate_path(path)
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

first_paint="$(first_paint_ms "$start")"
sleep "$IDLE_SECONDS"
# BENCH_BREAKDOWN=<dir> also keeps where each process's PSS goes, one file per measurement.
if [[ -n "${BENCH_BREAKDOWN:-}" ]]; then
  mkdir -p "$BENCH_BREAKDOWN"
  python3 "$ROOT/shell/bench/pss.py" "$app_pid" --by-map > "$BENCH_BREAKDOWN/$target-$$.txt"
fi
echo "$target $first_paint $(python3 "$ROOT/shell/bench/pss.py" "$app_pid")"
