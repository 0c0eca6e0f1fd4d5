#!/usr/bin/env bash
# Memory of a host process under a long mixed load: a SQLite demo site, wrk (64 connections) rotating
# over the demo pages (product detail and list, trade list, news home, detail and list, and the
# about-us list as the logged-in administrator) for QV_BENCH_DURATION (default 10 minutes) after a
# warm-up load of QV_BENCH_WARMUP (default 60 s). The host's resident memory is sampled every
# QV_BENCH_SAMPLE seconds (default 30) during the load; the script prints every sample, the first,
# last, lowest and highest, whether all stay within ±5 % of the first, the request rate and the
# errors (socket errors plus non-2xx/3xx answers). It fails on errors or memory outside the band.
#
#   bench/http/memory.sh
#   QV_BENCH_DURATION=2m QV_BENCH_SAMPLE=10 bench/http/memory.sh
#   QV_BENCH_SERVER_CPUS=2-3 QV_BENCH_LOAD_CPUS=4-5 bench/http/memory.sh   # the host on 2-3, wrk on 4-5
set -euo pipefail
# --help: the comment above.
case "${1:-}" in -h | --help) sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p}' "$0"; exit 0 ;; esac
cd "$(dirname "$0")/../.."
src=$PWD
host=${QV_HOST_BIN:-$src/build/release/host/quelvarin-host}
duration=${QV_BENCH_DURATION:-10m}
warmup=${QV_BENCH_WARMUP:-60s}
sample=${QV_BENCH_SAMPLE:-30}
connections=${QV_BENCH_CONNECTIONS:-64}
threads=${QV_BENCH_THREADS:-8}
port=${QV_BENCH_PORT:-18510}
server_cpus=${QV_BENCH_SERVER_CPUS:-}
load_cpus=${QV_BENCH_LOAD_CPUS:-}
password=bench-$RANDOM$RANDOM

work=$(mktemp -d /tmp/qv-bench-memory.XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

seconds() {  # wrk duration (30s, 10m, 1h or plain seconds) -> seconds
  case $1 in
    *h) echo $((${1%h} * 3600)) ;; *m) echo $((${1%m} * 60)) ;; *s) echo "${1%s}" ;; *) echo "$1" ;;
  esac
}

"$host" init --site "$work/site" --db-dir "$src/db" --admin-password "$password" >/dev/null
${server_cpus:+taskset -c "$server_cpus"} "$host" serve --site "$work/site" --listen "127.0.0.1:$port" --quiet >"$work/host.log" 2>&1 &
host_pid=$!
pids+=($host_pid)
up=
for _ in $(seq 150); do curl -s -o /dev/null "http://127.0.0.1:$port/Error.html" && up=1 && break; sleep 0.1; done
[ -n "$up" ] || { echo "the host did not start:" >&2; cat "$work/host.log" >&2; exit 1; }

cookie=$(curl -s -o /dev/null -D - -d "username=admin&password=$password" \
  "http://127.0.0.1:$port/admin/login.asp" | sed -n 's/^Set-Cookie: \(Velmarto=[^;]*\).*/\1/Ip' | tr -d '\r')
[ -n "$cookie" ] || { echo "administrator login failed" >&2; exit 1; }

paths=(
  "/productshow/offerdetail/detail.asp?sortid=2&typeid=21&typeid2=211&ttid=1"
  "/productshow/offerlist/offerlist.asp?sortid=2&typeid=21&typeid2=211"
  "/productshow/trade/list.asp?sortid=3"
  "/info/index.asp"
  "/info/detail/detail.asp?typeid=1&ttid=1"
  "/info/community/list.asp?typeid=2"
  "/admin/about/index.asp"
)
for path in "${paths[@]}"; do
  status=$(curl -s -o "$work/page.html" -w '%{http_code}' -H "Cookie: $cookie" "http://127.0.0.1:$port$path")
  [ "$status" = 200 ] && [ -s "$work/page.html" ] || { echo "$path answered $status, empty or not 200" >&2; exit 1; }
  if grep -q "login.asp';</SCRIPT>" "$work/page.html"; then echo "$path refused the administrator" >&2; exit 1; fi
done

# Each wrk connection walks the pages in turn, every request with the administrator's cookie.
{
  echo "local paths = {"
  for path in "${paths[@]}"; do printf '  "%s",\n' "$path"; done
  echo "}"
  cat <<LUA
local i = 0
request = function()
  i = i % #paths + 1
  return wrk.format("GET", paths[i], { ["Cookie"] = "$cookie" })
end
LUA
} >"$work/mixed.lua"

rss() { awk '/^VmRSS:/ { print $2 }' "/proc/$host_pid/status"; }
errors_of() {
  awk '/Socket errors:/ { split($0, a, /[ ,]+/); for (i = 1; i <= length(a); i++) if (a[i] ~ /^[0-9]+$/) err += a[i] }
       /Non-2xx or 3xx responses:/ { err += $5 }
       END { print err + 0 }' "$1"
}

echo "RSS before the load: $(rss) kB"
${load_cpus:+taskset -c "$load_cpus"} wrk -t"$threads" -c"$connections" -d"$warmup" -s "$work/mixed.lua" "http://127.0.0.1:$port" >"$work/warmup.txt"
echo "RSS after the ${warmup} warm-up: $(rss) kB ($(awk '/^Requests\/sec:/ { print $2 }' "$work/warmup.txt") req/s)"

${load_cpus:+taskset -c "$load_cpus"} wrk -t"$threads" -c"$connections" -d"$duration" -s "$work/mixed.lua" "http://127.0.0.1:$port" >"$work/load.txt" &
wrk_pid=$!
pids+=($wrk_pid)
total=$(seconds "$duration")
samples=()
for ((t = 0; t < total; t += sample)); do
  samples+=("$(rss)")
  echo "  ${t}s: ${samples[-1]} kB"
  sleep "$sample"
done
wait "$wrk_pid"
samples+=("$(rss)")
echo "  ${total}s (end): ${samples[-1]} kB"

errors=$(( $(errors_of "$work/warmup.txt") + $(errors_of "$work/load.txt") ))
status=0
printf '%s\n' "${samples[@]}" | awk -v rate="$(awk '/^Requests\/sec:/ { print $2 }' "$work/load.txt")" \
  -v requests="$(awk '/requests in/ { print $1 }' "$work/load.txt")" -v errors="$errors" '
  NR == 1 { first = $1; min = $1; max = $1 }
  { last = $1; if ($1 < min) min = $1; if ($1 > max) max = $1 }
  END {
    flat = min >= first * 0.95 && max <= first * 1.05
    printf "RSS first %d kB, last %d kB, min %d kB, max %d kB (%+.1f %% .. %+.1f %% of the first): %s\n",
      first, last, min, max, 100 * (min - first) / first, 100 * (max - first) / first,
      flat ? "within 5 %" : "OUTSIDE 5 %"
    printf "%d requests, %.0f req/s, errors %d\n", requests, rate, errors
    exit !(flat && errors == 0)
  }' || status=1
echo "($connections connections, $threads wrk threads, $duration after a $warmup warm-up; $(nproc) CPUs, load average $(cut -d' ' -f1-3 /proc/loadavg))"
exit "$status"
