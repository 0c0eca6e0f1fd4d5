#!/usr/bin/env bash
# Two host processes behind nginx with TLS (scripts/multi-host --tls-cert/--tls-key, a
# self-signed certificate made here): over https the administrator logs in (a cookie for https
# only), a member posts an offer, an administrator page saves; a POST from a foreign origin is
# still refused; a client that sends its own X-Forwarded-For through nginx is seen at its real
# address (the attack log of the pages records it).
#   multi_host_tls_test.sh HOST_BINARY SOURCE_DIR
processes=2
source "$(dirname "$0")/multi_host_lib.sh"
mh_start "$1" "$2" "$processes"
command -v openssl >/dev/null || fail "openssl is not installed (scripts/setup installs it)"

openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj "/CN=127.0.0.1" -addext "subjectAltName=IP:127.0.0.1" \
  -keyout "$work/key.pem" -out "$work/cert.pem" >"$work/openssl.log" 2>&1 || fail "openssl could not make a certificate"
QV_HOST_BIN=$host "$src/scripts/multi-host" --site "$work/site" --processes $processes \
  --listen "127.0.0.1:$base" --first-port $((base + 1)) --tls-cert "$work/cert.pem" --tls-key "$work/key.pem" \
  >"$work/multi.log" 2>&1 &
pids+=($!)
site=https://127.0.0.1:$base
tls=(--cacert "$work/cert.pem")
mh_wait_for "${tls[@]}" "$site/Error.html" || fail "the site did not come up over https"
grep -q '^TrustedProxies=127.0.0.1$' "$work/site/quelvarin.conf" || fail "multi-host did not trust its nginx"

# The administrator logs in over https: the cookie is for https only.
admin=$work/admin.jar
status=$(curl -s "${tls[@]}" -o /dev/null -D "$work/login.head" -w '%{http_code}' -c "$admin" -H "Origin: $site" \
  --data "username=admin&password=$password" "$site/admin/login.asp")
[ "$status" = 302 ] || fail "the administrator's login over https answered $status"
grep -i '^Set-Cookie: Velmarto=' "$work/login.head" | grep -qi '; Secure' || fail "the administrator cookie is not Secure"

# An administrator page saves (a help category), and a foreign origin saves nothing.
sorts() { psql_site "$db" "select count(*) from help_sort"; }
before=$(sorts)
status=$(curl -s "${tls[@]}" -o /dev/null -w '%{http_code}' -b "$admin" -H "Origin: $site" \
  --data-urlencode "class_name=加密分类" "$site/admin/help/Admin_Class_Ok.asp?action=add_help_sort_ok")
[ "$status" = 302 ] || fail "the administrator's save answered $status"
[ "$(sorts)" -eq $((before + 1)) ] || fail "the administrator's save stored nothing"
for origin in https://evil.example "http://127.0.0.1:$base"; do
  status=$(curl -s "${tls[@]}" -o /dev/null -w '%{http_code}' -b "$admin" -H "Origin: $origin" \
    --data-urlencode "class_name=外来分类" "$site/admin/help/Admin_Class_Ok.asp?action=add_help_sort_ok")
  [ "$status" = 403 ] || fail "a POST from $origin answered $status"
done
[ "$(sorts)" -eq $((before + 1)) ] || fail "a POST from a foreign origin stored a category"

# A member logs in and posts an offer (each request may reach either process).
member=vipdemo
jar=$work/member.jar
curl -s "${tls[@]}" -o "$work/member.html" -c "$jar" -H "Origin: $site" \
  --data-urlencode "username=$member" --data-urlencode "password=$password" "$site/login/login1.asp"
grep -q "登录成功" "$work/member.html" || fail "the member's login over https failed"
offers() { psql_site "$db" "select count(*) from info where showname='加密报价'"; }
curl -s "${tls[@]}" -o "$work/offer.html" -b "$jar" -H "Origin: $site" -H "Referer: $site/member/tradeinfo/offer.asp" \
  --data-urlencode "InfoType=mm" --data-urlencode "p_z_Z_Type=卖" --data-urlencode "p_z_Z_Subject=加密报价" \
  --data-urlencode "p_z_Z_RootCategory=1" --data-urlencode "p_z_Z_CategoryId1=11,111" \
  --data-urlencode "p_z_Z_Keywords=x" --data-urlencode "p_z_Z_Details=加密报价" \
  --data-urlencode "p_z_Z_OfferExpire=30" --data-urlencode "FeedbackFlag=1" "$site/member/tradeinfo/save_info.asp"
[ "$(offers)" -eq 1 ] || fail "the member's offer was not stored"

# A client at 127.0.0.2 names another address in its own X-Forwarded-For: the pages see
# 127.0.0.2, the address nginx saw, in the attack log as everywhere else.
curl -s "${tls[@]}" --interface 127.0.0.2 -o /dev/null -H "X-Forwarded-For: 198.51.100.77" \
  "$site/productshow/offerlist/offerlist.asp?typeid=1+or+2" || fail "no answer to the client at 127.0.0.2"
seen=$(psql_site "$db" "select string_agg(distinct Sqlin_IP, ',') from Qv_web_errlog")
[ "$seen" = 127.0.0.2 ] || fail "the client was recorded as '$seen', not as 127.0.0.2"
echo "ok: over https through nginx the logins, the saves and the origin check hold; the client is seen at 127.0.0.2"
