#!/usr/bin/env bash
# Sourced by the HTTP benchmarks from the source root, with a name for their work folder:
#   source bench/http/common.sh NAME
# Sets src, host, duration, connections and threads (QV_HOST_BIN, QV_BENCH_DURATION,
# QV_BENCH_CONNECTIONS, QV_BENCH_THREADS); makes the folder $work, removed at exit together with
# the processes the script lists in `pids` and the PostgreSQL cluster bench_pg_start started.
# QV_BENCH_SERVER_CPUS (the host, and nginx where a script runs one) and QV_BENCH_LOAD_CPUS (wrk)
# pin the programs to those CPUs (taskset lists, e.g. 2-3 and 4-5); unset, they run anywhere.
src=$PWD
host=${QV_HOST_BIN:-$src/build/release/host/quelvarin-host}
duration=${QV_BENCH_DURATION:-5s}
connections=${QV_BENCH_CONNECTIONS:-64}
threads=${QV_BENCH_THREADS:-8}
server_cpus=${QV_BENCH_SERVER_CPUS:-}
wrk_cpus=${wrk_cpus:-${QV_BENCH_LOAD_CPUS:-}}
work=$(mktemp -d "/tmp/qv-bench-$1.XXXXXX")
pids=()
bench_pg_started=
source scripts/pg-cluster
bench_cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  [ -z "$bench_pg_started" ] || pg_cluster_stop
  rm -rf "$work"
}
trap bench_cleanup EXIT

# Put before a command, these run it on the server CPUs (QV_BENCH_SERVER_CPUS) or on the load
# generator's (QV_BENCH_LOAD_CPUS), or as it is when they are not set. taskset starts the command
# in its own place, so `$!` of a server started in the background is the server's process.
on_server_cpus=()
[ -z "$server_cpus" ] || on_server_cpus=(taskset -c "$server_cpus")
on_load_cpus=()
[ -z "$wrk_cpus" ] || on_load_cpus=(taskset -c "$wrk_cpus")

# A throw-away cluster (scripts/pg-cluster), stopped at exit.
# With QV_BENCH_PG_CPUS the cluster's processes run on those CPUs (they inherit this shell's; the
# shell gets its own back afterwards).
bench_pg_start() {
  if [ -n "${QV_BENCH_PG_CPUS:-}" ]; then
    local own_cpus
    own_cpus=$(taskset -pc $$ | sed 's/.*: //')
    taskset -pc "$QV_BENCH_PG_CPUS" $$ >/dev/null
    pg_cluster_start
    taskset -pc "$own_cpus" $$ >/dev/null
  else
    pg_cluster_start
  fi
  bench_pg_started=1
}

# Waits until a host (or nginx) answers on the port; stops the benchmark after 15 s.
wait_up() {
  for _ in $(seq 150); do curl -s -o /dev/null "http://127.0.0.1:$1/Error.html" && return; sleep 0.1; done
  echo "nothing answers on port $1" >&2
  exit 1
}

# The administrator's session cookie ("Velmarto=...") on the site at the port, logged in with the
# script's $password; stops the benchmark when the login fails.
admin_cookie() {  # port
  local c
  c=$(curl -s -o /dev/null -D - -d "username=admin&password=$password" "http://127.0.0.1:$1/admin/login.asp" |
    sed -n 's/^Set-Cookie: \(Velmarto=[^;]*\).*/\1/Ip' | tr -d '\r')
  [ -n "$c" ] || { echo "administrator login on port $1 failed" >&2; exit 1; }
  echo "$c"
}

# wrk on the url with the run's threads, connections and duration, more wrk arguments after it;
# prints "requests/s p50-ms p99-ms errors" (socket errors plus non-2xx/3xx answers) and keeps
# wrk's own output in $work/wrk.txt. With wrk_cpus set, wrk runs on those CPUs only.
run_wrk() {  # url [wrk args...]
  local url=$1 out
  shift
  out=$(${wrk_cpus:+taskset -c "$wrk_cpus"} wrk -t"$threads" -c"$connections" -d"$duration" --latency "$@" "$url")
  echo "$out" >>"$work/wrk.txt"
  echo "$out" | awk '
    function ms(v) { if (v ~ /us$/) return v / 1000; if (v ~ /ms$/) return v + 0; if (v ~ /s$/) return v * 1000; return v }
    /^Requests\/sec:/ { rps = $2 }
    /^ +50%/ { p50 = ms($2) } /^ +99%/ { p99 = ms($2) }
    /Socket errors:/ { split($0, a, /[ ,]+/); for (i = 1; i <= length(a); i++) if (a[i] ~ /^[0-9]+$/) err += a[i] }
    /Non-2xx or 3xx responses:/ { err += $5 }
    END { printf "%.0f %.1f %.1f %d\n", rps, p50, p99, err }'
}
