#!/usr/bin/env bash
# The tail of the PostgreSQL pages, for one or more host builds side by side on one throw-away
# cluster (a database per build): wrk on each page and build in turn, QV_BENCH_ROUNDS rounds. Per
# run: requests/s, p50, p99 and the slowest answer; the host's and the cluster's CPU per request
# (utime+stime of the host process and of the cluster's processes, from /proc); what the active
# backends of the build's database waited for (pg_stat_activity sampled every 50 ms through one
# session: the share of samples per wait event, "running" for none); and what the server logged
# meanwhile: statements slower than QV_PG_SLOW_MS (default 10 ms), checkpoints and autovacuum runs.
#
#   QV_HOST_BINS="/work/wt/base/build/release/host/quelvarin-host build/release/host/quelvarin-host" \
#   QV_BENCH_SERVER_CPUS=2-5 QV_BENCH_LOAD_CPUS=6-7 QV_BENCH_PG_CPUS=8-9 bench/http/pg_tail.sh [PATH...]
# QV_BENCH_PG_CPUS pins the PostgreSQL server (unset: it runs anywhere, as in pages.sh);
# QV_BENCH_HOST_THREADS gives the hosts that many worker threads (--threads; unset: their default);
# a list ("64 8 default") gives each build in turn its own, so that one binary listed a few times in
# QV_HOST_BINS compares worker counts in interleaved rounds. QV_BENCH_ENGINE=sqlite runs the same
# loads on SQLite sites (the cluster columns are then empty). QV_BENCH_DB_CONNECTIONS, a list in
# the same way, sets DatabaseConnections= in each build's quelvarin.conf (unset: the default).
# Default pages: the product detail and the news list. Needs wrk and scripts/pg-cluster.
set -euo pipefail
case "${1:-}" in -h | --help) sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p}' "$0"; exit 0 ;; esac
cd "$(dirname "$0")/../.."
source bench/http/common.sh pg-tail
port=${QV_BENCH_PORT:-18440}
rounds=${QV_BENCH_ROUNDS:-3}
slow_ms=${QV_PG_SLOW_MS:-10}
read -r -a bins <<<"${QV_HOST_BINS:-$host}"
read -r -a host_threads <<<"${QV_BENCH_HOST_THREADS:-}"
read -r -a db_connections <<<"${QV_BENCH_DB_CONNECTIONS:-}"
engine=${QV_BENCH_ENGINE:-postgresql}
paths=("$@")
[ ${#paths[@]} -gt 0 ] || paths=("/productshow/offerdetail/detail.asp?sortid=2&typeid=21&typeid2=211&ttid=1"
  "/info/community/list.asp?typeid=2")

bench_pg_start
pm=$(head -1 "$QV_PG_DIR/data/postmaster.pid")
log=$QV_PG_DIR/server.log
psql -X -q -h "$QV_PG_HOST" -U qv -d postgres -c "ALTER SYSTEM SET log_min_duration_statement = $slow_ms" \
  -c "ALTER SYSTEM SET log_checkpoints = on" -c "ALTER SYSTEM SET log_autovacuum_min_duration = 0" \
  -c "SELECT pg_reload_conf()" >/dev/null

for i in "${!bins[@]}"; do
  psql -X -q -h "$QV_PG_HOST" -U qv -d postgres -c "CREATE DATABASE bench$i ENCODING 'UTF8' TEMPLATE template0"
  connstr=()
  [ "$engine" = sqlite ] || connstr=(--connstr "Provider=PostgreSQL;Host=$QV_PG_HOST;Database=bench$i;User ID=qv")
  "${bins[$i]}" init --site "$work/pg$i" --db-dir "$src/db" --admin-password "bench-$RANDOM$RANDOM" \
    "${connstr[@]}" >/dev/null
  n_conns=${db_connections[$i]:-${db_connections[0]:-default}}
  [ "$n_conns" = default ] || echo "DatabaseConnections=$n_conns" >>"$work/pg$i/quelvarin.conf"
  # This build's worker threads: its own entry of the list, else the one given for all, else none.
  n_threads=${host_threads[$i]:-${host_threads[0]:-default}}
  thread_args=()
  [ "$n_threads" = default ] || thread_args=(--threads "$n_threads")
  "${on_server_cpus[@]}" "${bins[$i]}" serve --site "$work/pg$i" --listen "127.0.0.1:$((port + i))" --quiet \
    "${thread_args[@]}" >"$work/pg$i.log" 2>&1 &
  pids+=($!)
  wait_up $((port + i))
  for path in "${paths[@]}"; do
    "${on_load_cpus[@]}" wrk -t2 -c8 -d1s "http://127.0.0.1:$((port + i))$path" >/dev/null
  done
done

# The cluster's CPU time so far, in clock ticks (the postmaster and every process it started).
cluster_ticks() {
  local t=0 p
  for p in "$pm" $(pgrep -P "$pm"); do
    [ -r "/proc/$p/stat" ] || continue
    t=$((t + $(sed 's/^.*) //' "/proc/$p/stat" | awk '{ print $12 + $13 }')))
  done
  echo "$t"
}
# The CPU time of one process so far, in clock ticks.
process_ticks() {
  sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'
}
hz=$(getconf CLK_TCK)

for i in "${!bins[@]}"; do echo "build $i: ${bins[$i]}, threads ${host_threads[$i]:-${host_threads[0]:-default}}, database connections ${db_connections[$i]:-${db_connections[0]:-default}}, $engine"; done
printf '| round | build | page | req/s | p50 / p99 / max ms | host µs a request | cluster µs a request | backends waited (share of samples) | slow statements, checkpoints, autovacuum |\n'
printf '|---|---|---|---|---|---|---|---|---|\n'
errors=0
for round in $(seq "$rounds"); do
  for n in "${!paths[@]}"; do
    path=${paths[$n]}
    for i in "${!bins[@]}"; do
      # One sampling session for the run, on the load CPUs.
      (while :; do
        echo "select coalesce(wait_event_type || ':' || wait_event, 'running') from pg_stat_activity
              where datname = 'bench$i' and state = 'active';"
        sleep 0.05
      done) | "${on_load_cpus[@]}" psql -X -q -t -A -h "$QV_PG_HOST" -U qv -d postgres >"$work/waits" 2>/dev/null &
      sampler=$!
      offset=$(stat -c %s "$log")
      t0=$(cluster_ticks)
      h0=$(process_ticks "${pids[$i]}")
      out=$("${on_load_cpus[@]}" wrk -t"$threads" -c"$connections" -d"$duration" --latency \
        "http://127.0.0.1:$((port + i))$path")
      t1=$(cluster_ticks)
      h1=$(process_ticks "${pids[$i]}")
      kill "$sampler" 2>/dev/null || true
      wait "$sampler" 2>/dev/null || true
      logged=$(tail -c +$((offset + 1)) "$log")
      slow=$(grep -c 'duration:' <<<"$logged" || true)
      checkpoints=$(grep -c 'checkpoint starting' <<<"$logged" || true)
      vacuums=$(grep -c 'automatic \(vacuum\|analyze\)' <<<"$logged" || true)
      waits=$({ grep -v "^$" "$work/waits" || true; } | sort | uniq -c | sort -rn | awk '{ n[NR] = $1; w[NR] = $2; t += $1 }
        END { for (k = 1; k <= NR && k <= 4; k++) printf "%s%s %.0f%%", (k > 1 ? ", " : ""), w[k], 100 * n[k] / t }')
      read -r rps p50 p99 max err < <(echo "$out" | awk '
        function ms(v) { if (v ~ /us$/) return v / 1000; if (v ~ /ms$/) return v + 0; if (v ~ /s$/) return v * 1000; return v }
        /^Requests\/sec:/ { rps = $2 } /^ +Latency +[0-9]/ { max = ms($4) }
        /^ +50%/ { p50 = ms($2) } /^ +99%/ { p99 = ms($2) }
        /Socket errors:/ { split($0, a, /[ ,]+/); for (i = 1; i <= length(a); i++) if (a[i] ~ /^[0-9]+$/) err += a[i] }
        /Non-2xx or 3xx responses:/ { err += $5 }
        /requests in/ { total = $1 }
        END { printf "%.0f %.1f %.1f %.1f %d\n", rps, p50, p99, max, err + 0 }')
      total=$(echo "$out" | awk '/requests in/ { print $1 }')
      errors=$((errors + err))
      awk -v r="$round" -v b="$i" -v p="$path" -v rps="$rps" -v p50="$p50" -v p99="$p99" -v max="$max" \
        -v ticks=$((t1 - t0)) -v host_ticks=$((h1 - h0)) -v hz="$hz" -v total="$total" -v waits="${waits:-none}" \
        -v logged="$slow, $checkpoints, $vacuums" 'BEGIN {
          printf "| %d | %d | `%s` | %d | %.1f / %.1f / %.1f | %.0f | %.0f | %s | %s |\n",
            r, b, p, rps, p50, p99, max, (total > 0 ? host_ticks * 1e6 / hz / total : 0),
            (total > 0 ? ticks * 1e6 / hz / total : 0), waits, logged }'
    done
  done
done
echo "errors: $errors"
echo "($connections connections, $threads wrk threads, $duration each; load average $(cut -d' ' -f1-3 /proc/loadavg))"
[ "$errors" -eq 0 ]
