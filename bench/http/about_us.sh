#!/usr/bin/env bash
# The administrator's about-us list (/admin/about/index.asp, logged in) on SQLite and on
# PostgreSQL, for one or more host builds side by side: each build serves a SQLite demo site and
# a PostgreSQL demo site (one throw-away cluster, a database per build), and the rounds measure
# them in turn (wrk, QV_BENCH_CONNECTIONS connections for QV_BENCH_DURATION each), so that the
# builds are compared under the same load. Prints one row per round and build (requests/s, p50 and
# p99, the PostgreSQL/SQLite ratio) and, per build, the statements a request sends on PostgreSQL
# (the database's transaction count over 200 requests one after the other: each statement runs as
# a transaction of its own, and the server publishes the count once its backends have been idle
# for its flush interval, 10 s).
#
#   bench/http/about_us.sh                     # the build of this tree
#   QV_HOST_BINS="/tmp/base/build/release/host/quelvarin-host build/release/host/quelvarin-host" \
#   QV_BENCH_SERVER_CPUS=13-14 QV_BENCH_LOAD_CPUS=0 QV_BENCH_PG_CPUS=0 QV_BENCH_ROUNDS=3 bench/http/about_us.sh
# QV_BENCH_PG_CPUS pins the PostgreSQL server (unset: it runs anywhere, as in pages.sh).
# Needs wrk and a PostgreSQL server (scripts/pg-cluster).
set -euo pipefail
case "${1:-}" in -h | --help) sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p}' "$0"; exit 0 ;; esac
cd "$(dirname "$0")/../.."
source bench/http/common.sh about-us
port=${QV_BENCH_PORT:-18400}
rounds=${QV_BENCH_ROUNDS:-3}
read -r -a bins <<<"${QV_HOST_BINS:-$host}"
password=bench-$RANDOM$RANDOM
path=/admin/about/index.asp

bench_pg_start

cookies=()
for i in "${!bins[@]}"; do
  bin=${bins[$i]}
  psql -X -q -h "$QV_PG_HOST" -U qv -d postgres -c "CREATE DATABASE bench$i ENCODING 'UTF8' TEMPLATE template0"
  "$bin" init --site "$work/lite$i" --db-dir "$src/db" --admin-password "$password" >/dev/null
  "$bin" init --site "$work/pg$i" --db-dir "$src/db" --admin-password "$password" \
    --connstr "Provider=PostgreSQL;Host=$QV_PG_HOST;Database=bench$i;User ID=qv" >/dev/null
  lite=$((port + 2 * i)) pg=$((port + 2 * i + 1))
  "${on_server_cpus[@]}" "$bin" serve --site "$work/lite$i" --listen "127.0.0.1:$lite" --quiet >"$work/lite$i.log" 2>&1 &
  pids+=($!)
  "${on_server_cpus[@]}" "$bin" serve --site "$work/pg$i" --listen "127.0.0.1:$pg" --quiet >"$work/pg$i.log" 2>&1 &
  pids+=($!)
  wait_up "$lite"
  wait_up "$pg"
  cookies+=("$(admin_cookie "$lite")" "$(admin_cookie "$pg")")
  for p in "$lite" "$pg"; do
    body=$(curl -s -H "Cookie: ${cookies[$((p - port))]}" "http://127.0.0.1:$p$path")
    if [[ $body == *"login.asp';</SCRIPT>"* ]]; then echo "build $i on port $p refused the administrator" >&2; exit 1; fi
  done
  "${on_load_cpus[@]}" wrk -t2 -c8 -d1s -H "Cookie: ${cookies[$((2 * i))]}" "http://127.0.0.1:$lite$path" >/dev/null
  "${on_load_cpus[@]}" wrk -t2 -c8 -d1s -H "Cookie: ${cookies[$((2 * i + 1))]}" "http://127.0.0.1:$pg$path" >/dev/null
done

errors=0
printf '| round | build | SQLite req/s | p50 / p99 ms | PostgreSQL req/s | p50 / p99 ms | PG / SQLite |\n'
printf '|---|---|---|---|---|---|---|\n'
for round in $(seq "$rounds"); do
  for i in "${!bins[@]}"; do
    lite=$((port + 2 * i)) pg=$((port + 2 * i + 1))
    read -r lr l50 l99 le < <(run_wrk "http://127.0.0.1:$lite$path" -H "Cookie: ${cookies[$((2 * i))]}")
    read -r pr p50 p99 pe < <(run_wrk "http://127.0.0.1:$pg$path" -H "Cookie: ${cookies[$((2 * i + 1))]}")
    errors=$((errors + le + pe))
    awk -v r="$round" -v b="$i" -v lr="$lr" -v l50="$l50" -v l99="$l99" -v pr="$pr" -v p50="$p50" -v p99="$p99" \
      'BEGIN { printf "| %d | %d | %d | %.1f / %.1f | %d | %.1f / %.1f | %.2f |\n", r, b, lr, l50, l99, pr, p50, p99, pr / lr }'
  done
done

commits() {  # database
  sleep 11
  psql -X -q -t -A -h "$QV_PG_HOST" -U qv -d postgres \
    -c "select xact_commit + xact_rollback from pg_stat_database where datname = '$1'"
}
echo
for i in "${!bins[@]}"; do
  pg=$((port + 2 * i + 1))
  before=$(commits "bench$i")
  for _ in $(seq 200); do curl -s -o /dev/null -H "Cookie: ${cookies[$((2 * i + 1))]}" "http://127.0.0.1:$pg$path"; done
  after=$(commits "bench$i")
  awk -v i="$i" -v b="${bins[$i]}" -v n=$((after - before)) \
    'BEGIN { printf "build %d (%s): %.1f statements per request on PostgreSQL\n", i, b, n / 200 }'
done
echo "errors: $errors"
echo "($connections connections, $threads wrk threads, $duration each; load average $(cut -d' ' -f1-3 /proc/loadavg))"
[ "$errors" -eq 0 ]
