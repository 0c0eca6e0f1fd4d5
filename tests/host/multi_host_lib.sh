# Shared by the tests of scripts/multi-host (sourced): the checks that PostgreSQL and nginx are
# there, a free block of ports, a site on a throw-away database, the clean-up and the failure
# report. Skips (exit 77) without QV_PG_CONNSTR or nginx, except under CI=true, where a missing
# server is a failed run.
#   mh_start HOST_BINARY SOURCE_DIR PORTS   (sets host, src, work, db, base, password)
set -euo pipefail

mh_start() {
  host=$1 src=$2
  local ports=$3 skip=77
  [ "${CI:-}" = "true" ] && skip=1
  [ -n "${QV_PG_CONNSTR:-}" ] && [ -n "${QV_PG_HOST:-}" ] || { echo "PostgreSQL not available: set QV_PG_CONNSTR"; exit $skip; }
  command -v nginx >/dev/null || [ -x /usr/sbin/nginx ] || { echo "nginx is not installed"; exit $skip; }
  work=$(mktemp -d /tmp/qv-multi-test.XXXXXX)
  db=qv_multi_$$_$RANDOM
  password=multi-$RANDOM$RANDOM
  pids=()
  trap mh_cleanup EXIT
  # The public port; the hosts listen on base+1 .. All below the ephemeral range (32768 up),
  # where the outgoing sockets of other tests could hold one, and a block where nothing listens yet.
  base=
  local try b p busy
  for try in $(seq 0 99); do
    b=$((20000 + (($$ + try * 37) % 1200) * 10))
    busy=
    for p in $(seq "$b" $((b + ports))); do listening "$p" && busy=1 && break; done
    [ -z "$busy" ] && base=$b && break
  done
  [ -n "$base" ] || fail "no free block of ports"
  psql_site postgres "CREATE DATABASE $db ENCODING 'UTF8' TEMPLATE template0" >/dev/null
  connstr="Provider=PostgreSQL;Host=$QV_PG_HOST;Database=$db;User ID=${QV_PG_USER:-qv}"
  "$host" init --site "$work/site" --connstr "$connstr" --db-dir "$src/db" --admin-password "$password" \
    --member-password "$password" >"$work/init.log" 2>&1 || fail "init"
}

listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
psql_site() { psql -X -q -t -A -h "$QV_PG_HOST" -U "${QV_PG_USER:-qv}" -d "$1" -c "$2"; }

mh_cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  psql_site postgres "DROP DATABASE IF EXISTS $db WITH (FORCE)" >/dev/null 2>&1 || true
  rm -rf "$work"
}

fail() {
  echo "FAIL: $*" >&2
  for f in "$work"/*.log; do [ -f "$f" ] && { echo "== $f"; tail -20 "$f"; }; done >&2
  exit 1
}

# Waits until `url` answers (curl options before it), at most 30 s.
mh_wait_for() {
  for _ in $(seq 150); do
    curl -sf -o /dev/null "$@" && return 0
    sleep 0.2
  done
  return 1
}
