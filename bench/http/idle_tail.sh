#!/usr/bin/env bash
# The tail after an idle pause: one host (SQLite demo site, --quiet) under wrk's load on one page
# (default the product list), first a steady load after a warm-up, then a pause long enough for
# the pool's sweeper to close idle connections (default 80 s: idle past 60 s, and the sweep runs
# every 15 s), then the same load again. Prints the steady p50, the p99 and the largest latency
# of the load after the pause, and the ratio of that p99 to the steady p50.
#
#   bench/http/idle_tail.sh [PATH]   # QV_HOST_BIN, QV_BENCH_DURATION (10s), QV_IDLE_PAUSE (80),
#                                    # QV_BENCH_SERVER_CPUS (6-7), QV_BENCH_LOAD_CPUS (8-9),
#                                    # QV_BENCH_CONNECTIONS (64), QV_BENCH_THREADS (8)
set -euo pipefail
case "${1:-}" in -h | --help) sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p}' "$0"; exit 0 ;; esac
cd "$(dirname "$0")/../.."
QV_BENCH_DURATION=${QV_BENCH_DURATION:-10s}
QV_BENCH_SERVER_CPUS=${QV_BENCH_SERVER_CPUS:-6-7}
QV_BENCH_LOAD_CPUS=${QV_BENCH_LOAD_CPUS:-8-9}
source bench/http/common.sh idle-tail
port=${QV_BENCH_PORT:-18350}
path=${1:-/productshow/offerlist/offerlist.asp?sortid=2&typeid=21&typeid2=211}
pause=${QV_IDLE_PAUSE:-80}

"$host" init --site "$work/site" --db-dir "$src/db" --admin-password "bench-$RANDOM$RANDOM" >/dev/null
"${on_server_cpus[@]}" "$host" serve --site "$work/site" --listen "127.0.0.1:$port" --quiet >"$work/site.log" 2>&1 &
pids+=($!)
wait_up "$port" || { cat "$work/site.log" >&2; exit 1; }
status=$(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:$port$path")
[ "$status" = 200 ] || { echo "$path answered $status" >&2; exit 1; }
run_wrk "http://127.0.0.1:$port$path" >/dev/null # warm-up: every connection of the pool open
read -r rps p50 p99 errors < <(run_wrk "http://127.0.0.1:$port$path")
echo "steady: $rps requests/s, p50 $p50 ms, p99 $p99 ms, errors $errors"
sleep "$pause"
read -r rps2 p50b p99b errors2 < <(run_wrk "http://127.0.0.1:$port$path")
max=$(tail -40 "$work/wrk.txt" | awk '/^ +Latency +[0-9]/ { v = $4; if (v ~ /us$/) v /= 1000; else if (v ~ /ms$/) v += 0; else if (v ~ /s$/) v *= 1000; m = v } END { print m }')
echo "after ${pause} s idle: $rps2 requests/s, p50 $p50b ms, p99 $p99b ms, max $max ms, errors $errors2"
awk -v a="$p99b" -v b="$p50" 'BEGIN { printf "p99 after the pause / steady p50: %.2f\n", a / b }'
[ "$errors" = 0 ] && [ "$errors2" = 0 ]
