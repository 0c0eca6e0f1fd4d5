#!/usr/bin/env bash
# Several host processes on one PostgreSQL site behind nginx (scripts/multi-host): a member who
# logs in through one process posts through another; the PostgreSQL backends of the site stay
# within the pool bound times the processes; a process started last, after the others have
# served pages, still answers every page; stopping the script stops every process it started. Skips (exit 77) without QV_PG_CONNSTR or nginx, except
# under CI=true, where a missing server is a failed run.
#   multi_host_test.sh HOST_BINARY SOURCE_DIR
processes=3 pool=4
source "$(dirname "$0")/multi_host_lib.sh"
mh_start "$1" "$2" "$processes"
echo "DatabaseConnections=$pool" >>"$work/site/quelvarin.conf"

# Every process may use every CPU: --cpus runs them through taskset all the same.
all_cpus="0-$(($(nproc) - 1))" cpu_sets=
for ((k = 0; k < processes; k++)); do cpu_sets+="${cpu_sets:+:}$all_cpus"; done
QV_HOST_BIN=$host "$src/scripts/multi-host" --site "$work/site" --processes $processes --cpus "$cpu_sets" \
  --listen "127.0.0.1:$base" --first-port $((base + 1)) >"$work/multi.log" 2>&1 &
pids+=($!)
mh_wait_for "http://127.0.0.1:$base/Error.html" || fail "the site did not come up"

url() { echo "http://127.0.0.1:$(($base + $1))"; }
# The member logs in through process 1.
jar=$work/cookies
curl -s -o /dev/null -c "$jar" -H "Origin: $(url 1)" --data "username=vipdemo&password=$password" \
  "$(url 1)/login/login1.asp"
grep -q QVSESSIONID "$jar" || fail "the member login set no session"
before=$(psql_site "$db" "select count(*) from expo")
# ... and posts an exhibition through process 2.
form=()
for kv in "title=多进程展会" holdCountry=CN beginDate=2009-5-12 endDate=2009-5-15 expireDate=2009-4-30 \
  "place=会展中心" authorize=a frontFor=b undertake=c aidance=d brief=e product=f charge=g activity=h \
  linkman=i company=j country1=k province=l city=m address=n zip=201204 phone=021-1 fax=021-2 \
  mobile=139 email=expo@example.com homepage=http://expo.example.com; do
  form+=(--data-urlencode "$kv")
done
curl -s -o "$work/post.html" -b "$jar" -H "Origin: $(url 2)" -H "Referer: $(url 2)/member/myexpo/add_post.asp" \
  "${form[@]}" "$(url 2)/member/myexpo/save_post.asp"
after=$(psql_site "$db" "select count(*) from expo")
[ "$after" -eq $((before + 1)) ] || fail "the post through another process stored nothing ($before -> $after)"
[ "$(psql_site "$db" "select count(*) from expo where title='多进程展会'")" -eq 1 ] || fail "the posted title is missing"

# Load on every process through nginx, then count the site's backends.
pages=(/productshow/index.asp /info/news/index.asp /Error.html)
for ((k = 0; k < 8; k++)); do
  for p in "${pages[@]}"; do curl -s -o /dev/null "http://127.0.0.1:$base$p" & done
done
wait_jobs() { for j in $(jobs -p); do [ "$j" = "${pids[0]}" ] || wait "$j" || true; done; }
wait_jobs
backends=$(psql_site "$db" "select count(*) from pg_stat_activity where datname='$db' and application_name='quelvarin'")
[ "$backends" -le $((pool * processes)) ] || fail "$backends backends for $processes processes with $pool connections each"

# A process started last answers every page class of the registry with a page, not the
# connection-error text.
"$host" serve --site "$work/site" --listen "127.0.0.1:$((base + 9))" --quiet >"$work/last.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do curl -s -o /dev/null "$(url 9)/Error.html" && break; sleep 0.1; done
count=0
while read -r path; do
  [ -n "$path" ] || continue
  status=$(curl -s -o "$work/page.html" -w '%{http_code}' "$(url 9)$path")
  case $status in 2??|3??|403|404) ;; *) fail "$path answered $status" ;; esac
  if grep -q "数据库连接出错" "$work/page.html"; then fail "$path answered the connection-error text"; fi
  count=$((count + 1))
done < <("$host" classes | awk '{ print $NF }' | grep '^/')
[ "$count" -gt 0 ] || fail "no page paths from 'classes'"

# Stopping the script stops nginx and every host process it started.
kill "${pids[0]}"
wait "${pids[0]}" 2>/dev/null || true
for ((k = 0; k <= processes; k++)); do
  for _ in $(seq 50); do listening $((base + k)) || break; sleep 0.1; done
  listening $((base + k)) && fail "port $((base + k)) still answers after multi-host stopped"
done
echo "ok: post across processes, $backends backends (bound $((pool * processes))), $count pages from the last process"
