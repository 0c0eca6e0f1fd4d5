#!/usr/bin/env bash
# A profile of the host under the load pages.sh puts on it, on one page (default the product list
# of a SQLite demo site): the host serves with --quiet on CPUs 6-7, wrk (64 connections) runs on
# CPUs 8-9, and after a warm-up perf records three times for the measurement's duration:
#   - on-CPU samples with call graphs (cpu-clock, frame pointers: use a build made with
#     -DQV_FRAME_POINTERS=ON, bench/README.md), reported as the top functions by self time and by
#     inclusive time;
#   - the waits: every futex system call with its caller stack and the time to its return (DWARF
#     unwinding, as the C library keeps no frame pointers); a contended lock sends a thread to sleep
#     there and wakes the next one there; reported by call site (bench/http/futex_sites.awk);
#   - on-CPU samples with DWARF call stacks, of which those taken in lock code (an uncontended
#     lock costs its atomic operations, no futex call) are reported by call site.
# The reports go to standard output, the recordings stay in QV_PROFILE_OUT (default /tmp/qv-profile).
#
#   bench/http/profile.sh [PATH]   # QV_HOST_BIN (default build/bench/host/quelvarin-host),
#                                  # QV_BENCH_DURATION (10s), QV_PROFILE_HOST_CPUS (6-7),
#                                  # QV_PROFILE_WRK_CPUS (8-9); QV_PROFILE_ADMIN=1 sends the
#                                  # administrator's session cookie (as pages.sh does for /admin/);
#                                  # QV_PROFILE_ENGINE=postgresql profiles a PostgreSQL demo site
#                                  # (a throw-away cluster, its server on the host's CPUs)
# Needs wrk and perf (Debian's linux-perf), and a kernel that lets perf sample (perf_event_paranoid,
# or root).
set -euo pipefail
case "${1:-}" in -h | --help) sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p}' "$0"; exit 0 ;; esac
cd "$(dirname "$0")/../.."
QV_HOST_BIN=${QV_HOST_BIN:-$PWD/build/bench/host/quelvarin-host}
QV_BENCH_DURATION=${QV_BENCH_DURATION:-10s}
source bench/http/common.sh profile
port=${QV_BENCH_PORT:-18340}
path=${1:-/productshow/offerlist/offerlist.asp?sortid=2&typeid=21&typeid2=211}
out=${QV_PROFILE_OUT:-/tmp/qv-profile}
host_cpus=${QV_PROFILE_HOST_CPUS:-6-7}
wrk_cpus=${QV_PROFILE_WRK_CPUS:-8-9}
mkdir -p "$out"
seconds=${duration%s}

password=bench-$RANDOM$RANDOM
connstr=()
if [ "${QV_PROFILE_ENGINE:-sqlite}" = postgresql ]; then
  bench_pg_start
  taskset -a -cp "$host_cpus" "$(head -1 "$QV_PG_DIR/data/postmaster.pid")" >/dev/null
  psql -X -q -h "$QV_PG_HOST" -U qv -d postgres -c "CREATE DATABASE bench ENCODING 'UTF8' TEMPLATE template0"
  connstr=(--connstr "Provider=PostgreSQL;Host=$QV_PG_HOST;Database=bench;User ID=qv")
fi
"$host" init --site "$work/site" --db-dir "$src/db" --admin-password "$password" "${connstr[@]}" >/dev/null
taskset -c "$host_cpus" "$host" serve --site "$work/site" --listen "127.0.0.1:$port" --quiet >"$work/site.log" 2>&1 &
pids+=($!)
host_pid=$!
wait_up "$port"
auth=()
if [ "${QV_PROFILE_ADMIN:-}" = 1 ]; then
  cookie=$(admin_cookie "$port")
  auth=(-H "Cookie: $cookie")
fi
status=$(curl -s -o /dev/null -w '%{http_code}' "${auth[@]}" "http://127.0.0.1:$port$path")
[ "$status" = 200 ] || { echo "$path answered $status" >&2; exit 1; }
taskset -c "$wrk_cpus" wrk -t2 -c8 -d2s "${auth[@]}" "http://127.0.0.1:$port$path" >/dev/null # warm-up

# One load with perf attached to the host; prints wrk's figures.
profiled_load() {  # perf-output perf-record-args...
  local data=$1
  shift
  perf record -q -p "$host_pid" -o "$data" "$@" -- sleep "$seconds" 2>"$work/perf.err" &
  local perf_pid=$!
  read -r rps p50 p99 errors < <(run_wrk "http://127.0.0.1:$port$path" "${auth[@]}")
  wait "$perf_pid" || { cat "$work/perf.err" >&2; exit 1; }
  echo "load: $rps requests/s, p50 $p50 ms, p99 $p99 ms, errors $errors"
}

# perf report's text, without its comments, blank lines and column padding; at most N lines.
report() {  # N perf-report-args...
  local n=$1
  shift
  perf report --stdio "$@" 2>/dev/null | grep -v -e '^#' -e '^$' | sed -E 's/[[:space:]-]+$//' |
    sed 's/std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >/std::string/g' | cut -c1-200 |
    awk -v n="$n" 'NR <= n'
}

echo "== on-CPU samples ($path on ${QV_PROFILE_ENGINE:-sqlite}, $duration, host on CPUs $host_cpus, wrk on $wrk_cpus)"
profiled_load "$out/cpu.data" -g -F 2000
echo "-- top by self time"
report 25 -i "$out/cpu.data" --no-children --sort symbol -g none --percent-limit 0.7
echo "-- inclusive (children)"
report 40 -i "$out/cpu.data" --children --sort symbol -g none --percent-limit 4

echo
echo "== futex system calls with their callers ($duration)"
profiled_load "$out/futex.data" -m 64M -e syscalls:sys_enter_futex -e syscalls:sys_exit_futex --call-graph dwarf,8192
echo "-- by call site, most thread time first"
perf script -i "$out/futex.data" -F tid,time,event,ip,sym,dso 2>/dev/null | awk -v lines=25 -f bench/http/futex_sites.awk

echo
echo "== on-CPU samples in lock code, by call site ($duration, 500 a second, DWARF call stacks)"
profiled_load "$out/cpu-dwarf.data" -m 64M -F 500 --call-graph dwarf,8192
perf script -i "$out/cpu-dwarf.data" -F tid,time,event,ip,sym,dso 2>/dev/null | awk -v lines=20 -f bench/http/futex_sites.awk
echo "(recordings in $out; $(nproc) CPUs, load average $(cut -d' ' -f1-3 /proc/loadavg))"
