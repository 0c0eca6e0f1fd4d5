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
# QV_IDLE_ADMIN=1 sends the administrator's login with every request (for the pages under
# /admin/); QV_IDLE_ROWS=N first adds N rows to each of the nine kinds the generation status page
# counts (half of them with a static copy), as makedetail_my_bench does:
#   QV_IDLE_ADMIN=1 QV_IDLE_ROWS=100000 bench/http/idle_tail.sh /admin/makehtml/makedetail_my.asp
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

password=bench-$RANDOM$RANDOM
"$host" init --site "$work/site" --db-dir "$src/db" --admin-password "$password" >/dev/null
rows=${QV_IDLE_ROWS:-0}
if [ "$rows" -gt 0 ]; then
  n="WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $rows)"
  sqlite3 "$work/site/data/quelvarin.db" <<SQL
BEGIN;
$n INSERT INTO info ("type", showname, sortid, typeid, typeid_2, gsid, flag, html_pass) SELECT '卖', '供应 ' || i, 1, 11, 111, 1, 1, i % 2 FROM n;
$n INSERT INTO info ("type", showname, sortid, typeid, typeid_2, gsid, flag, html_pass) SELECT '买', '求购 ' || i, 1, 12, 121, 1, 1, i % 2 FROM n;
$n INSERT INTO productshow (cpmc, Sortid, typeid, typeid_2, gsid, flag, html_pass) SELECT '产品 ' || i, 2, 21, 211, 2, 1, i % 2 FROM n;
$n INSERT INTO vipinfo (title, html_pass) SELECT '商机 ' || i, i % 2 FROM n;
$n INSERT INTO Qv_User ("user", flag, cflag, html_pass) SELECT 'bench' || i, 0, 1, i % 2 FROM n;
$n INSERT INTO expo (title, sh, html_pass) SELECT '展会 ' || i, 1, i % 2 FROM n;
$n INSERT INTO expoinfo (title, typeid, html_pass) SELECT '展会资讯 ' || i, 1, i % 2 FROM n;
$n INSERT INTO news (title, typeid, html_pass) SELECT '新闻 ' || i, 1, i % 2 FROM n;
$n INSERT INTO help (showname, sortid, typeid, html_pass) SELECT '帮助 ' || i, 1, 1, i % 2 FROM n;
COMMIT;
SQL
fi
"${on_server_cpus[@]}" "$host" serve --site "$work/site" --listen "127.0.0.1:$port" --quiet >"$work/site.log" 2>&1 &
pids+=($!)
wait_up "$port" || { cat "$work/site.log" >&2; exit 1; }
auth=()
if [ "${QV_IDLE_ADMIN:-0}" = 1 ]; then
  cookie=$(admin_cookie "$port")
  auth=(-H "Cookie: $cookie")
fi
status=$(curl -s -o "$work/page.html" -w '%{http_code}' "${auth[@]}" "http://127.0.0.1:$port$path")
[ "$status" = 200 ] || { echo "$path answered $status" >&2; exit 1; }
if grep -q "login.asp';</SCRIPT>" "$work/page.html"; then echo "$path refused the visitor (QV_IDLE_ADMIN=1?)" >&2; exit 1; fi
run_wrk "http://127.0.0.1:$port$path" "${auth[@]}" >/dev/null # warm-up: every connection of the pool open
read -r rps p50 p99 errors < <(run_wrk "http://127.0.0.1:$port$path" "${auth[@]}")
echo "steady: $rps requests/s, p50 $p50 ms, p99 $p99 ms, errors $errors"
sleep "$pause"
read -r rps2 p50b p99b errors2 < <(run_wrk "http://127.0.0.1:$port$path" "${auth[@]}")
max=$(tail -40 "$work/wrk.txt" | awk '/^ +Latency +[0-9]/ { v = $4; if (v ~ /us$/) v /= 1000; else if (v ~ /ms$/) v += 0; else if (v ~ /s$/) v *= 1000; m = v } END { print m }')
echo "after ${pause} s idle: $rps2 requests/s, p50 $p50b ms, p99 $p99b ms, max $max ms, errors $errors2"
awk -v a="$p99b" -v b="$p50" 'BEGIN { printf "p99 after the pause / steady p50: %.2f\n", a / b }'
[ "$errors" = 0 ] && [ "$errors2" = 0 ]
