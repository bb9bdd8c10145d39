#!/usr/bin/env bash
# Reference service benchmarks (figures, not pass/fail): memory per idle socket at 1,000 and
# 10,000 sockets, ping→pong round trips under 2,000 sockets, sign-in requests per second, history
# pages at both ends of a 100,000-message conversation, group message fan-out to 2,000 sockets
# on SQLite, on PostgreSQL and on two instances sharing PostgreSQL and Redis, the conversation
# insight on the worst text a member can store (time and peak memory) on SQLite and PostgreSQL,
# message search on 1,000,000 messages (search times, index size, sends with and without the
# index) on SQLite and PostgreSQL.
# Uses the release build; BUILD_DIR overrides it.
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${BUILD_DIR:-build/release}"
service="$build/service/quoril-service"
load="$build/service/bench/quoril-service-load"
history="$build/service/bench/quoril-history-bench"
fanout="$build/service/bench/quoril-fanout-bench"
insight="$build/service/bench/quoril-insight-bench"
search="$build/service/bench/quoril-search-bench"
[ -x "$service" ] && [ -x "$load" ] && [ -x "$history" ] && [ -x "$fanout" ] && [ -x "$insight" ] && [ -x "$search" ] || { echo "bench: build $build first (scripts/build release)" >&2; exit 1; }

echo "== history pages on a conversation of 100,000 messages"
"$history"

echo; echo "== the conversation insight on the worst stored text"
"$insight"

# 10,000 sockets need 20,000 descriptors on loopback (both ends) plus some spare.
ulimit -n 65536 2>/dev/null || ulimit -n "$(ulimit -Hn)"
echo "open-file limit: $(ulimit -n)"

echo; echo "== group message fan-out: 2,000 users with a socket each, groups of 50"
# PostgreSQL for the fan-out's second and third setups: the tests' own throw-away server.
pgdir="$(cd "$build" && pwd)/bench-postgres"
pgctl=service/tests/support/postgres_server
"$pgctl" start "$pgdir" >/dev/null
QUORIL_TEST_POSTGRES="postgresql://quoril@/postgres?host=$pgdir" "$fanout" || status=$?
if [ "${status:-0}" -eq 0 ]; then
  echo; echo "== the conversation insight on the worst stored text, on PostgreSQL"
  QUORIL_TEST_POSTGRES="postgresql://quoril@/postgres?host=$pgdir" "$insight" || status=$?
fi
if [ "${status:-0}" -eq 0 ]; then
  echo; echo "== message search on 1,000,000 messages, on SQLite and on PostgreSQL"
  QUORIL_TEST_POSTGRES="postgresql://quoril@/postgres?host=$pgdir" "$search" || status=$?
fi
"$pgctl" stop "$pgdir"
[ "${status:-0}" -eq 0 ] || exit "$status"

password="bench-$RANDOM-$RANDOM"
data="$(mktemp -d)"
out="$data/service.log"
pid=""
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; rm -rf "$data"; }
trap cleanup EXIT

start_service() {
  "$service" --listen 127.0.0.1:0 --data "$data/db" --seed demo --demo-password "$password" "$@" >"$out" 2>&1 &
  pid=$!
  for _ in $(seq 200); do
    port="$(sed -n 's#^listening on http://127.0.0.1:\([0-9]*\)$#\1#p' "$out")"
    [ -n "$port" ] && return 0
    sleep 0.05
  done
  echo "bench: the service did not start" >&2; cat "$out" >&2; exit 1
}
stop_service() { kill "$pid"; wait "$pid" 2>/dev/null || true; pid=""; }

for n in 1000 10000; do
  echo; echo "== $n idle sockets"
  start_service --ws-ping-after-ms 600000 --ws-idle-timeout-ms 600000
  "$load" --port "$port" --password "$password" --service-pid "$pid" --sockets "$n" || true
  stop_service
done

echo; echo "== ping→pong under 2000 sockets"
start_service --ws-ping-after-ms 600000 --ws-idle-timeout-ms 600000
"$load" --port "$port" --password "$password" --service-pid "$pid" --sockets 2000 --ping-rounds 5
stop_service

echo; echo "== sign-in throughput (interactive Argon2id hashing, as in production)"
start_service
"$load" --port "$port" --password "$password" --logins 100 --concurrency 4
stop_service
