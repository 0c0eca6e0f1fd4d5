#!/usr/bin/env bash
# The host's instructions per request, counted by callgrind: the host serves a SQLite demo site
# under valgrind, and for each address curl sends 50 GETs of warm-up and then 1,000 on one
# kept-alive connection, counted alone (instrumentation on for them only). The host reads the
# host pages of the source tree, so that a copy of another build's program can be measured too.
# Prints, per address, the instructions per request (user space only) and the answer's size; the
# callgrind files stay in QV_CALLGRIND_OUT (default /tmp/qv-requests-callgrind) for
# callgrind_annotate (one file per address, the last one written when the host stops).
#
#   bench/http/requests_callgrind.sh [PATH...]   # QV_HOST_BIN (default build/release/host/quelvarin-host),
#                                                # QV_BENCH_SERVER_CPUS, QV_BENCH_LOAD_CPUS
#   QV_BENCH_PG=1 bench/http/requests_callgrind.sh [PATH...]   # the demo site on a throw-away PostgreSQL
#                                                # cluster (on the server CPUs); the host's side only
#   QV_BENCH_ADMIN=1 bench/http/requests_callgrind.sh /admin/about/index.asp
#                                                # every GET carries the administrator's login cookie
#                                                # (logged in once, before the counted requests)
# Default addresses: the trade list, the demo product list and a static file.
set -euo pipefail
case "${1:-}" in -h | --help) sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p}' "$0"; exit 0 ;; esac
cd "$(dirname "$0")/../.."
source bench/http/common.sh callgrind
port=${QV_BENCH_PORT:-18350}
out=${QV_CALLGRIND_OUT:-/tmp/qv-requests-callgrind}
mkdir -p "$out"
paths=("$@")
[ ${#paths[@]} -gt 0 ] || paths=("/productshow/trade/list.asp?sortid=3"
  "/productshow/offerlist/offerlist.asp?sortid=2&typeid=21&typeid2=211" "/Error.html")

connstr=()
if [ -n "${QV_BENCH_PG:-}" ]; then
  # The server and its processes (backends inherit it) beside the host.
  QV_BENCH_PG_CPUS=${QV_BENCH_PG_CPUS:-$server_cpus} bench_pg_start
  psql -X -q -h "$QV_PG_HOST" -U qv -d postgres -c "CREATE DATABASE bench ENCODING 'UTF8' TEMPLATE template0"
  connstr=(--connstr "Provider=PostgreSQL;Host=$QV_PG_HOST;Database=bench;User ID=qv")
fi
password=bench-$RANDOM$RANDOM
"$host" init --site "$work/site" --db-dir "$src/db" --admin-password "$password" "${connstr[@]}" >/dev/null
"${on_server_cpus[@]}" valgrind --tool=callgrind --dump-instr=no --instr-atstart=no \
  --callgrind-out-file="$out/callgrind.out.%p" \
  "$host" serve --site "$work/site" --listen "127.0.0.1:$port" --pages "$src/host/pages" \
  --threads 4 --quiet >"$work/host.log" 2>&1 &
pids+=($!)
vg_pid=$!
for _ in $(seq 600); do curl -s -o /dev/null "http://127.0.0.1:$port/Error.html" && break; sleep 0.2; done

# With QV_BENCH_ADMIN, the administrator's cookie (as pages.sh logs in) on every request.
auth=()
[ -z "${QV_BENCH_ADMIN:-}" ] || auth=(-H "Cookie: $(admin_cookie "$port")")

# curl asks for each address given on one connection.
gets() {  # n url
  local urls=()
  for _ in $(seq "$1"); do urls+=("$2"); done
  "${on_load_cpus[@]}" curl -s "${auth[@]}" "${urls[@]}" >/dev/null
}

printf '| address | instructions per request | answer bytes |\n|---|---|---|\n'
n=0
for path in "${paths[@]}"; do
  url="http://127.0.0.1:$port$path"
  gets 50 "$url"
  callgrind_control -z "$vg_pid" >/dev/null 2>&1
  callgrind_control -i on "$vg_pid" >/dev/null 2>&1
  gets 1000 "$url"
  callgrind_control -i off "$vg_pid" >/dev/null 2>&1
  callgrind_control -d "request-$n" "$vg_pid" >/dev/null 2>&1
  n=$((n + 1))
  file=$(ls -t "$out"/callgrind.out."$vg_pid".* | head -1)
  total=$(sed -n 's/^totals: //p' "$file")
  printf '| `%s` | %s | %s |\n' "$path" "$((total / 1000))" "$(curl -s "${auth[@]}" "$url" | wc -c)"
done
