#!/usr/bin/env bash
# Host processes on one PostgreSQL site, each with cores of its own: the product list of a demo
# site served by one host process behind nginx (scripts/multi-host), then by four, every host
# process kept on its own set of QV_BENCH_CORES CPUs (default 2) with taskset. nginx, wrk and the
# PostgreSQL server share the CPUs left over, so that the figure shows how the site grows with
# cores rather than how one machine's cores are shared out: one process alone already keeps
# every core of this machine busy. Prints both rates, their ratio, the server's backends of the
# site and the errors (socket errors plus non-2xx/3xx answers; the script fails unless 0). A
# member logged in through the four processes posts nothing here: tests/host covers sessions.
#
#   bench/http/processes.sh      # QV_BENCH_DURATION (default 5s), QV_BENCH_CONNECTIONS (64)
# Needs wrk, nginx, taskset and a PostgreSQL server (a throw-away cluster from scripts/pg-cluster),
# and at least 4 x QV_BENCH_CORES + 2 CPUs.
set -euo pipefail
# --help: the comment above.
case "${1:-}" in -h | --help) sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p}' "$0"; exit 0 ;; esac
cd "$(dirname "$0")/../.."
source bench/http/common.sh processes
threads=${QV_BENCH_THREADS:-4}
port=${QV_BENCH_PORT:-18600}
cores=${QV_BENCH_CORES:-2}
# The CPUs this script may use (taskset -c 8-23 bench/http/processes.sh gives it 8 to 23), in order.
mapfile -t allowed < <(awk '/^Cpus_allowed_list:/ {
  n = split($2, parts, ",")
  for (i = 1; i <= n; i++) { m = split(parts[i], r, "-"); for (c = r[1]; c <= r[m]; c++) print c } }' /proc/self/status)
cpus=${#allowed[@]}
if [ "$cpus" -lt $((4 * cores + 2)) ]; then
  echo "$cpus CPUs: four processes of $cores cores each need at least $((4 * cores + 2))" >&2
  exit 2
fi
cpu_list() { local IFS=,; echo "${allowed[*]:$1:$2}"; }   # first count -> "a,b,..."
rest=$(cpu_list $((4 * cores)) $((cpus - 4 * cores)))   # nginx, wrk and the server
sets_one=$(cpu_list 0 "$cores")
sets_four=
for i in 0 1 2 3; do sets_four+="${sets_four:+:}$(cpu_list $((i * cores)) "$cores")"; done

wrk_cpus=$rest
bench_pg_start
# The server and every backend it starts stay on the shared CPUs.
taskset -a -c -p "$rest" "$(head -n 1 "$QV_PG_DIR/data/postmaster.pid")" >/dev/null
psql -X -q -h "$QV_PG_HOST" -U qv -d postgres -c "CREATE DATABASE bench ENCODING 'UTF8' TEMPLATE template0"
"$host" init --site "$work/pg" --db-dir "$src/db" \
  --connstr "Provider=PostgreSQL;Host=$QV_PG_HOST;Database=bench;User ID=qv" >/dev/null

list="/productshow/offerlist/offerlist.asp?sortid=2&typeid=21&typeid2=211"

measure() {  # processes cpu-sets listen-port -> "rps errors backends"
  QV_HOST_BIN=$host scripts/multi-host --site "$work/pg" --processes "$1" --cpus "$2" --nginx-cpus "$rest" \
    --listen "127.0.0.1:$3" --first-port $(($3 + 10)) >"$work/multi-$1.log" 2>&1 &
  local pid=$!
  wait_up "$3"
  curl -s -o "$work/list.html" "http://127.0.0.1:$3$list"
  grep -q "offerdetail" "$work/list.html" || { echo "the product list shows no product" >&2; exit 1; }
  taskset -c "$rest" wrk -t2 -c8 -d1s "http://127.0.0.1:$3$list" >/dev/null   # warm-up
  local rps errors
  read -r rps _ _ errors < <(run_wrk "http://127.0.0.1:$3$list")
  echo "$rps $errors $(psql -X -q -t -A -h "$QV_PG_HOST" -U qv -d postgres \
    -c "select count(*) from pg_stat_activity where datname='bench'")"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
}

read -r one e1 b1 < <(measure 1 "$sets_one" "$port")
read -r four e2 b4 < <(measure 4 "$sets_four" $((port + 1)))
awk -v one="$one" -v four="$four" -v c="$cores" -v r="$rest" 'BEGIN {
  printf "product list on PostgreSQL behind nginx, %d cores per host process (nginx, wrk and the server on CPUs %s):\n", c, r
  printf "one process %d req/s, four processes %d req/s (%.2fx)\n", one, four, four / one }'
echo "PostgreSQL backends of the site after each load: $b1 (one process), $b4 (four)"
echo "errors: $((e1 + e2))"
echo "target: four processes >= 3x one"
awk -v one="$one" -v four="$four" 'BEGIN {
  if (four < 3 * one) printf "BELOW TARGET: four processes give %.2fx one (target 3x)\n", four / one
  else print "the target is met" }'
echo "($connections connections, $threads wrk threads, $duration each; $cpus CPUs, load average $(cut -d' ' -f1-3 /proc/loadavg))"
[ $((e1 + e2)) -eq 0 ]
