#!/usr/bin/env bash
# The demo pages side by side in one run, so that the figures are ratios taken under the same
# load: for each page, wrk (64 connections) on the dynamic page of a SQLite demo site and of a
# PostgreSQL demo site, on its saved copy served by the host as a static file and on the same copy
# served by nginx; then the product list through one host process and through four host processes
# behind nginx (scripts/multi-host) on the PostgreSQL site. The about-us list runs as the logged-in
# administrator of each site. Prints one table row per page
# (requests/s, p50/p99 in ms, the ratios) and the errors (socket errors plus non-2xx/3xx answers),
# and the host's resident memory before and after its loads; and the statements a request of the
# product list sends on PostgreSQL.
#
#   bench/http/pages.sh       # QV_BENCH_DURATION (default 5s) per measurement, QV_BENCH_CONNECTIONS (64)
#   QV_BENCH_SERVER_CPUS=2-3 QV_BENCH_LOAD_CPUS=4-5 bench/http/pages.sh   # hosts and nginx on 2-3, wrk on 4-5
# The PostgreSQL server runs on QV_BENCH_PG_CPUS, else on the CPUs this script may use (all of the
# machine's when it is not started under taskset); its CPUs are printed with the figures.
# Needs wrk, nginx, strace and a PostgreSQL server (a throw-away cluster from scripts/pg-cluster).
set -euo pipefail
# --help: the comment above.
case "${1:-}" in -h | --help) sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p}' "$0"; exit 0 ;; esac
cd "$(dirname "$0")/../.."
source bench/http/common.sh pages
port=${QV_BENCH_PORT:-18300}
password=bench-$RANDOM$RANDOM
nginx=$(command -v nginx || echo /usr/sbin/nginx)
bench_pg_start
psql -X -q -h "$QV_PG_HOST" -U qv -d postgres -c "CREATE DATABASE bench ENCODING 'UTF8' TEMPLATE template0"

"$host" init --site "$work/lite" --db-dir "$src/db" --admin-password "$password" >/dev/null
"$host" init --site "$work/pg" --db-dir "$src/db" --admin-password "$password" \
  --connstr "Provider=PostgreSQL;Host=$QV_PG_HOST;Database=bench;User ID=qv" >/dev/null
"${on_server_cpus[@]}" "$host" serve --site "$work/lite" --listen "127.0.0.1:$port" --quiet >"$work/lite.log" 2>&1 &
pids+=($!); lite_pid=$!
"${on_server_cpus[@]}" "$host" serve --site "$work/pg" --listen "127.0.0.1:$((port + 1))" --quiet >"$work/pg.log" 2>&1 &
pids+=($!); pg_pid=$!
wait_up "$port"; wait_up $((port + 1))

cat >"$work/nginx.conf" <<CONF
$([ "$(id -u)" -eq 0 ] && echo "user root;")
worker_processes 4;
pid $work/nginx.pid;
error_log $work/nginx-error.log warn;
events { worker_connections 4096; }
http {
  access_log off;
  client_body_temp_path $work/nb; proxy_temp_path $work/np; fastcgi_temp_path $work/nf;
  uwsgi_temp_path $work/nu; scgi_temp_path $work/ns;
  types { text/html html; }
  server { listen 127.0.0.1:$((port + 2)); root $work/lite/www; }
}
CONF
"${on_server_cpus[@]}" "$nginx" -p "$work" -c "$work/nginx.conf" -g 'daemon off;' &
pids+=($!)
wait_up $((port + 2)) || true

# The administrator's session cookie on each site (the about-us list needs the login).
lite_cookie=$(admin_cookie "$port")
pg_cookie=$(admin_cookie $((port + 1)))

pages=(
  "product detail|/productshow/offerdetail/detail.asp?sortid=2&typeid=21&typeid2=211&ttid=1"
  "product list|/productshow/offerlist/offerlist.asp?sortid=2&typeid=21&typeid2=211"
  "trade list|/productshow/trade/list.asp?sortid=3"
  "news home|/info/index.asp"
  "news detail|/info/detail/detail.asp?typeid=1&ttid=1"
  "news list|/info/community/list.asp?typeid=2"
  "about-us list (administrator)|/admin/about/index.asp"
)
mkdir -p "$work/lite/www/bench"
errors=0
pg_latency=
rss() { awk '/^VmRSS:/ { print $2 }' "/proc/$lite_pid/status"; }
rss_before=$(rss)
printf '| page | SQLite req/s | p50 / p99 ms | PostgreSQL req/s | PG / SQLite | host static req/s | page / host static | nginx req/s | page / nginx | host static / nginx |\n'
printf '|---|---|---|---|---|---|---|---|---|---|\n'
n=0
for entry in "${pages[@]}"; do
  name=${entry%%|*} path=${entry#*|}
  n=$((n + 1))
  # The administrator's pages get each site's login cookie; the public pages none.
  lite_auth=() pg_auth=()
  if [[ $path == /admin/* ]]; then lite_auth=(-H "Cookie: $lite_cookie") pg_auth=(-H "Cookie: $pg_cookie"); fi
  status=$(curl -s -o "$work/lite/www/bench/$n.html" -w '%{http_code}' "${lite_auth[@]}" "http://127.0.0.1:$port$path")
  [ "$status" = 200 ] && [ -s "$work/lite/www/bench/$n.html" ] || { echo "$name answered $status, empty or not 200" >&2; exit 1; }
  if grep -q "login.asp';</SCRIPT>" "$work/lite/www/bench/$n.html"; then echo "$name refused the administrator" >&2; exit 1; fi
  "${on_load_cpus[@]}" wrk -t2 -c8 -d1s "${lite_auth[@]}" "http://127.0.0.1:$port$path" >/dev/null    # warm-up
  "${on_load_cpus[@]}" wrk -t2 -c8 -d1s "${pg_auth[@]}" "http://127.0.0.1:$((port + 1))$path" >/dev/null
  read -r lr l50 l99 le < <(run_wrk "http://127.0.0.1:$port$path" "${lite_auth[@]}")
  read -r pr p50 p99 pe < <(run_wrk "http://127.0.0.1:$((port + 1))$path" "${pg_auth[@]}")
  read -r sr s50 s99 se < <(run_wrk "http://127.0.0.1:$port/bench/$n.html")
  read -r nr n50 n99 ne < <(run_wrk "http://127.0.0.1:$((port + 2))/bench/$n.html")
  errors=$((errors + le + pe + se + ne))
  pg_latency+="$(printf '%s %.1f / %.1f; ' "$name" "$p50" "$p99")"
  awk -v name="$name" -v lr="$lr" -v l50="$l50" -v l99="$l99" -v pr="$pr" -v sr="$sr" -v nr="$nr" \
    'BEGIN { printf "| %s | %d | %.1f / %.1f | %d | %.2f | %d | %.2f | %d | %.2f | %.2f |\n", name, lr, l50, l99, pr, pr / lr, sr, lr / sr, nr, lr / nr, sr / nr }'
done
rss_after=$(rss)
echo "PostgreSQL p50 / p99 ms: ${pg_latency%; }"

# Statements per request of the PostgreSQL site's product list, one request after the other: the
# host sends each statement with one sendto call (its HTTP answers go out with sendmsg), so strace
# counts them over the 200 requests on the host's threads.
list="/productshow/offerlist/offerlist.asp?sortid=2&typeid=21&typeid2=211"
strace -f -c -e trace=sendto -o "$work/sendto.txt" -p "$pg_pid" 2>"$work/strace.log" &
strace_pid=$!
pids+=($strace_pid)
for _ in $(seq 100); do grep -q attached "$work/strace.log" && break; sleep 0.1; done
sleep 0.5  # every thread attached
for _ in $(seq 200); do curl -s -o /dev/null "http://127.0.0.1:$((port + 1))$list"; done
kill -INT "$strace_pid" 2>/dev/null || true
wait "$strace_pid" || true
sendto_calls=$(awk '$NF == "sendto" { print $4 }' "$work/sendto.txt")

# One process against four behind nginx, on the PostgreSQL site's product list.
read -r one _ _ oe < <(run_wrk "http://127.0.0.1:$((port + 1))$list")
QV_HOST_BIN=$host scripts/multi-host --site "$work/pg" --processes 4 --listen "127.0.0.1:$((port + 3))" \
  --first-port $((port + 10)) >"$work/multi.log" 2>&1 &
pids+=($!)
wait_up $((port + 3))
"${on_load_cpus[@]}" wrk -t2 -c8 -d1s "http://127.0.0.1:$((port + 3))$list" >/dev/null
read -r four _ _ fe < <(run_wrk "http://127.0.0.1:$((port + 3))$list")
errors=$((errors + oe + fe))
awk -v one="$one" -v four="$four" 'BEGIN { printf "\nproduct list on PostgreSQL: one process %d req/s, four behind nginx %d req/s (%.2fx)\n", one, four, four / one }'
backends=$(psql -X -q -t -A -h "$QV_PG_HOST" -U qv -d postgres -c "select count(*) from pg_stat_activity where datname='bench'")
echo "PostgreSQL backends of the site now: $backends"
awk -v n="${sendto_calls:-0}" 'BEGIN { printf "statements per request of the product list on PostgreSQL: %.2f\n", n / 200 }'
echo "SQLite host RSS: $rss_before kB before its page loads, $rss_after kB after"
echo "errors: $errors"
echo "PostgreSQL server on CPUs $(taskset -pc "$(head -1 "$QV_PG_DIR/data/postmaster.pid")" | sed 's/.*: //')"
echo "($connections connections, $threads wrk threads, $duration each; $(nproc) CPUs, load average $(cut -d' ' -f1-3 /proc/loadavg))"
[ "$errors" -eq 0 ]
