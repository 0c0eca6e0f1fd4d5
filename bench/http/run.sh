#!/usr/bin/env bash
# HTTP load of the host: wrk with 64 connections for 30 s on the about-us list page (as a logged-in
# administrator) and on a static file of the same size, against a demo site that this script
# creates in a temporary folder and serves itself. Prints requests per second of both, their
# ratio, the error count (socket errors plus non-2xx/3xx answers; must be 0) and the host's
# resident memory before and after the load.
#
#   bench/http/run.sh            # uses build/release/host/quelvarin-host (builds it when missing)
#   QV_BENCH_DURATION=10s QV_BENCH_CONNECTIONS=64 QV_BENCH_THREADS=8 bench/http/run.sh
set -euo pipefail
# --help: the comment above.
case "${1:-}" in -h | --help) sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p}' "$0"; exit 0 ;; esac
cd "$(dirname "$0")/../.."

host=${QV_HOST_BIN:-build/release/host/quelvarin-host}
duration=${QV_BENCH_DURATION:-30s}
connections=${QV_BENCH_CONNECTIONS:-64}
threads=${QV_BENCH_THREADS:-8}
port=${QV_BENCH_PORT:-18080}
password=bench-admin-$RANDOM$RANDOM

command -v wrk >/dev/null || { echo "wrk is missing (scripts/setup installs it)" >&2; exit 1; }
if [ ! -x "$host" ]; then
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build/release --target quelvarin-host
fi

work=$(mktemp -d /tmp/qv-bench-http.XXXXXX)
pid=
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

"$host" init --site "$work/site" --listen "127.0.0.1:$port" --admin-password "$password" >/dev/null
"$host" serve --site "$work/site" --listen "127.0.0.1:$port" >"$work/access.log" 2>"$work/error.log" &
pid=$!
for _ in $(seq 100); do
  curl -s -o /dev/null "http://127.0.0.1:$port/Error.html" && break
  sleep 0.1
done

cookie=$(curl -s -o /dev/null -D - -d "username=admin&password=$password" \
  "http://127.0.0.1:$port/admin/login.asp" | sed -n 's/^Set-Cookie: \(Velmarto=[^;]*\).*/\1/Ip' | tr -d '\r')
[ -n "$cookie" ] || { echo "administrator login failed" >&2; exit 1; }

page_url="http://127.0.0.1:$port/admin/about/index.asp"
curl -s -H "Cookie: $cookie" "$page_url" >"$work/page.html"
if grep -q "login.asp';</SCRIPT>" "$work/page.html"; then
  echo "the about-us list refused the administrator" >&2; exit 1
fi
mkdir -p "$work/site/www/bench"
cp "$work/page.html" "$work/site/www/bench/static.html"   # same size as the page
static_url="http://127.0.0.1:$port/bench/static.html"
size=$(stat -c %s "$work/page.html")

rss() { awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status"; }

run_wrk() {  # url, extra args...; prints "rps errors"
  local url=$1; shift
  local out
  out=$(wrk -t"$threads" -c"$connections" -d"$duration" --latency "$@" "$url")
  echo "$out" >>"$work/wrk.txt"
  local rps errors non2xx
  rps=$(echo "$out" | awk '/^Requests\/sec:/ { print $2 }')
  errors=$(echo "$out" | awk -F'[ ,]+' '/Socket errors:/ { print $4 + $6 + $8 + $10 }')
  non2xx=$(echo "$out" | awk '/Non-2xx or 3xx responses:/ { print $5 }')
  echo "$rps $(( ${errors:-0} + ${non2xx:-0} ))"
}

# Warm-up: every worker thread creates its page object and opens its connection once.
wrk -t"$threads" -c"$connections" -d5s -H "Cookie: $cookie" "$page_url" >/dev/null
rss_before=$(rss)
read -r page_rps page_errors < <(run_wrk "$page_url" -H "Cookie: $cookie")
rss_after_page=$(rss)
read -r static_rps static_errors < <(run_wrk "$static_url")
rss_after=$(rss)

ratio=$(awk -v p="$page_rps" -v s="$static_rps" 'BEGIN { printf "%.3f", p / s }')
echo "about-us list page ($size bytes): $page_rps requests/s, errors $page_errors"
echo "static file of the same size:     $static_rps requests/s, errors $static_errors"
echo "ratio page/static: $ratio"
echo "errors: $(( page_errors + static_errors ))"
echo "host RSS: ${rss_before} kB after warm-up, ${rss_after_page} kB after the page load, ${rss_after} kB after the static load"
echo "($connections connections, $threads wrk threads, $duration each; host $(nproc) CPUs)"
[ $(( page_errors + static_errors )) -eq 0 ]
