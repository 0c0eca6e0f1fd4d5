#!/usr/bin/env bash
# List pages flat in their category's size: a demo site gets one product category of 100 approved
# products and one of 100,000, and one news category of each size (inserted by one SQL script in
# one transaction); wrk (64 connections) then measures page 1 of the product list and of the news
# list for both categories, and list page 1,000 of the 100,000-row ones. Prints one table row per
# list with the rates and the two ratios (page 1 large / page 1 small, page 1,000 / page 1 large),
# the same ratio for the two page 1s saved and served as static files, p50/p99, the processor
# time a request of the two large pages took (the host's and, on PostgreSQL, the server's, from
# /proc over the wrk run: a measure that other load on the machine does not move as it moves the
# rates) and the errors (socket errors plus non-2xx/3xx answers; the script fails unless 0).
#
#   bench/http/lists.sh       # QV_BENCH_DURATION (default 5s) per measurement, QV_BENCH_CONNECTIONS (64)
#   QV_BENCH_ENGINES=sqlite bench/http/lists.sh     # default "sqlite postgresql"
# Needs wrk, sqlite3 and, for PostgreSQL, a server (a throw-away cluster from scripts/pg-cluster).
set -euo pipefail
# --help: the comment above.
case "${1:-}" in -h | --help) sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p}' "$0"; exit 0 ;; esac
cd "$(dirname "$0")/../.."
source bench/http/common.sh lists
port=${QV_BENCH_PORT:-18500}
engines=${QV_BENCH_ENGINES:-sqlite postgresql}
small=100 large=100000

# The two categories of each kind and their rows: ids count down from the newest, one hour apart,
# so that a category's last 7 days hold 168 items whatever its size. One of 50 products has a
# picture, one of 20 news items is a hot picture item and one of 10 is recommended.
rows_sql() {  # engine -> SQL script on stdout
  local ago
  if [ "$1" = sqlite ]; then ago="datetime('now','localtime','-' || n || ' hours')"
  else ago="LOCALTIMESTAMP(0) - n * interval '1 hour'"; fi
  cat <<SQL
BEGIN;
INSERT INTO Qv_Class_3 (typeid_2, typeid, sortid, typename_2) VALUES (901, 21, 2, '小类目');
INSERT INTO Qv_Class_3 (typeid_2, typeid, sortid, typename_2) VALUES (902, 21, 2, '大类目');
INSERT INTO newstype (typeid, "type") VALUES (901, '小栏目');
INSERT INTO newstype (typeid, "type") VALUES (902, '大栏目');
WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < $large),
  c(typeid_2, size) AS (SELECT 901, $small UNION ALL SELECT 902, $large)
INSERT INTO productshow (cpmc, cpgg, cpcd, picture, picture_summ, Sortid, typeid, typeid_2, gsid, idate, flag, zsbz)
  SELECT '测试产品' || n, 'M-' || n, '广东深圳', CASE WHEN n % 50 = 0 THEN 'p.gif' ELSE '' END, '',
    2, 21, c.typeid_2, (SELECT id FROM Qv_User WHERE "user" = 'vipdemo'), $ago, 1, ''
  FROM c, s WHERE s.n <= c.size ORDER BY c.typeid_2, n DESC;
WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < $large),
  c(typeid, size) AS (SELECT 901, $small UNION ALL SELECT 902, $large)
INSERT INTO news (typeid, title, content, dateandtime, nform, picture, homehot, tjnews, tjhome, homepic, html_pass)
  SELECT c.typeid, '测试资讯标题' || n, '<p>测试资讯内容。</p>', $ago, '本站编辑部',
    CASE WHEN n % 20 = 0 THEN 'news1.gif' ELSE 'nopicture.gif' END, CASE WHEN n % 40 = 0 THEN 1 ELSE 0 END,
    CASE WHEN n % 10 = 0 THEN 1 ELSE 0 END, 0, 0, 0
  FROM c, s WHERE s.n <= c.size ORDER BY c.typeid, n DESC;
COMMIT;
$(if [ "$1" = sqlite ]; then echo "ANALYZE;"; fi)
SQL
}

# PostgreSQL: the tables vacuumed and analysed, as a site's are once they settle. A VACUUM right
# after the load may leave the new rows' pages unmarked as visible to every transaction (so that
# the planner prices an index-only read as high as reading the table); it runs again until both
# large tables are marked.
pg_settle() {  # database
  local marked
  for _ in $(seq 20); do
    psql -X -q -h "$QV_PG_HOST" -U qv -d "$1" -c "VACUUM ANALYZE"
    marked=$(psql -X -A -t -h "$QV_PG_HOST" -U qv -d "$1" -c \
      "SELECT count(*) FROM pg_class WHERE relname IN ('productshow', 'news') AND relallvisible > 0")
    [ "$marked" = 2 ] && return
    sleep 0.5
  done
  echo "the tables of $1 stay unmarked after VACUUM" >&2
  exit 1
}

# The page must answer 200 with the expected text in it (a row of the asked page).
check() {  # url text
  curl -s -o "$work/page.html" "$1"
  grep -q -- "$2" "$work/page.html" || { echo "$1 does not show $2" >&2; exit 1; }
}

# Processor ticks so far of the host and, with a PostgreSQL cluster, of its server processes.
ticks() {  # engine host-pid
  local t=0 p servers=
  [ "$1" = postgresql ] && servers=$(pgrep -P "$(head -1 "$QV_PG_DIR/data/postmaster.pid")")
  for p in "$2" $servers; do
    t=$((t + $(awk '{ print $14 + $15 }' "/proc/$p/stat" 2>/dev/null || echo 0)))
  done
  echo "$t"
}
# run_wrk on the url, with the processor milliseconds a request took added to its line.
run_wrk_cpu() {  # host-pid url
  local t0 t1 line n
  t0=$(ticks "$engine" "$1")
  line=$(run_wrk "$2")
  t1=$(ticks "$engine" "$1")
  n=$(awk '/requests in/ { n = $1 } END { print n }' "$work/wrk.txt")
  echo "$line $(awk -v t=$((t1 - t0)) -v n="$n" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.2f", t * 1000 / hz / n }')"
}

errors=0
sizes=
short=
printf '| engine | list | page 1, %d rows | page 1, %d rows | large / small | page 1,000, %d rows | page 1,000 / page 1 | static copies large / small | p50 / p99 ms (page 1 small, large, page 1,000) | CPU ms a request, page 1 / page 1,000 (ratio) |\n' \
  "$small" "$large" "$large"
printf '|---|---|---|---|---|---|---|---|---|---|\n'
n=0
for engine in $engines; do
  site=$work/$engine p=$((port + n))
  n=$((n + 1))
  if [ "$engine" = sqlite ]; then
    "$host" init --site "$site" --db-dir "$src/db" >/dev/null
    rows_sql sqlite | sqlite3 -bail "$(find "$site" -name quelvarin.db)"
  else
    bench_pg_start
    psql -X -q -h "$QV_PG_HOST" -U qv -d postgres -c "CREATE DATABASE bench ENCODING 'UTF8' TEMPLATE template0"
    "$host" init --site "$site" --db-dir "$src/db" \
      --connstr "Provider=PostgreSQL;Host=$QV_PG_HOST;Database=bench;User ID=qv" >/dev/null
    rows_sql postgresql | psql -X -q -v ON_ERROR_STOP=1 -h "$QV_PG_HOST" -U qv -d bench >/dev/null
    pg_settle bench
  fi
  "$host" serve --site "$site" --listen "127.0.0.1:$p" --quiet >"$work/$engine.log" 2>&1 &
  pids+=($!)
  wait_up "$p"
  base="http://127.0.0.1:$p"
  product="$base/productshow/offerlist/offerlist.asp?sortid=2&typeid=21"
  news="$base/info/community/list.asp"
  lists=(
    "product list|$product&typeid2=901|$product&typeid2=902|$product&typeid2=902&page2=1000"
    "news list|$news?typeid=901|$news?typeid=902|$news?typeid=902&page2=1000"
  )
  # The news list shows the newest item first (the highest id, n = 1); the product list shows the
  # products as the database returns them (here in the order they were inserted).
  check "$product&typeid2=902" "测试产品$large<"
  check "$product&typeid2=902&page2=1000" "测试产品$((large - 19980))<"
  check "$news?typeid=902" "测试资讯标题1<"
  check "$news?typeid=902&page2=1000" "测试资讯标题19981<"
  mkdir -p "$site/www/bench"
  for entry in "${lists[@]}"; do
    IFS='|' read -r name one big far <<<"$entry"
    # The saved copies of both page 1s, served by the host as static files: what the larger
    # page's output alone costs (its page choice lists every list page).
    curl -s -o "$site/www/bench/small.html" "$one"
    curl -s -o "$site/www/bench/large.html" "$big"
    sizes+="$engine $name: $(stat -c %s "$site/www/bench/small.html") and $(stat -c %s "$site/www/bench/large.html") bytes; "
    for u in "$one" "$big" "$far"; do wrk -t2 -c8 -d1s "$u" >/dev/null; done   # warm-up
    read -r r1 a50 a99 e1 < <(run_wrk "$one")
    read -r r2 b50 b99 e2 u2 < <(run_wrk_cpu "${pids[-1]}" "$big")
    read -r r3 c50 c99 e3 u3 < <(run_wrk_cpu "${pids[-1]}" "$far")
    read -r s1 _ _ e4 < <(run_wrk "$base/bench/small.html")
    read -r s2 _ _ e5 < <(run_wrk "$base/bench/large.html")
    errors=$((errors + e1 + e2 + e3 + e4 + e5))
    awk -v engine="$engine" -v name="$name" -v r1="$r1" -v r2="$r2" -v r3="$r3" -v s1="$s1" -v s2="$s2" \
      -v l="$a50 / $a99, $b50 / $b99, $c50 / $c99" -v u2="$u2" -v u3="$u3" \
      'BEGIN { printf "| %s | %s | %d | %d | %.2f | %d | %.2f | %d / %d = %.2f | %s | %.2f / %.2f (%.2f) |\n",
               engine, name, r1, r2, r2 / r1, r3, r3 / r2, s2, s1, s2 / s1, l, u2, u3, u3 / u2 }'
    # Each figure under its target, in words.
    short+=$(awk -v engine="$engine" -v name="$name" -v r1="$r1" -v r2="$r2" -v r3="$r3" 'BEGIN {
      if (r2 < 0.50 * r1) printf "%s %s: large / small is %.2f (target 0.50)\n", engine, name, r2 / r1
      if (r3 < 0.67 * r2) printf "%s %s: page 1,000 / page 1 is %.2f (target 0.67)\n", engine, name, r3 / r2 }')
    short+=$'\n'
  done
done
echo "page 1 sizes (small, large category): $sizes"
echo "errors: $errors"
echo "targets: large / small >= 0.50, page 1,000 / page 1 >= 0.67"
if [ -n "${short//$'\n'/}" ]; then
  echo "BELOW TARGET:"
  printf '%s' "$short" | sed '/^$/d; s/^/  /'
else
  echo "every figure meets its target"
fi
echo "($connections connections, $threads wrk threads, $duration each; $(nproc) CPUs, load average $(cut -d' ' -f1-3 /proc/loadavg))"
[ "$errors" -eq 0 ]
