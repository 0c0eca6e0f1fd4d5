// The administrator cookie Velmarto and its confirmation. Besides the name (Velmartomaster) and
// the permission list (masterflag, codes separated by ",") the cookie carries its issue time
// and an HMAC-SHA256 over name, list and issue time under a key only the server holds (the
// application value "AdminCookieKey"). No key: nobody is logged in. Lifetime: the application
// value "AdminCookieLifetime" in seconds, default 8 hours. Pure functions (what they keep is
// the calling thread's own); thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/web/web.h"

namespace qv::frame {

inline constexpr std::string_view kAdminCookieName = "Velmarto";
inline constexpr std::string_view kAdminNameKey = "Velmartomaster";
inline constexpr std::string_view kAdminListKey = "masterflag";
inline constexpr std::string_view kAdminIssuedKey = "issued";
inline constexpr std::string_view kAdminSignKey = "sign";
// Separator of the codes in the permission list.
inline constexpr std::string_view kAdminCodeSeparator = ",";
// Default lifetime of an issued cookie, in seconds.
inline constexpr int64_t kAdminCookieDefaultLifetime = 8 * 60 * 60;

// The four keys of an issued cookie, as texts.
struct AdminCookie {
  std::string name;    // Velmartomaster
  std::string list;    // masterflag
  std::string issued;  // seconds since 1970-01-01 of the issue, decimal
  std::string sign;    // lower-case hex HMAC-SHA256
  // The keyed-cookie value "Velmartomaster=..&masterflag=..&issued=..&sign=.." (URL-encoded),
  // as the host writes it after "Velmarto=".
  std::string CookieValue() const;
};

// The permission list of `codes`, joined by the separator.
std::string JoinAdminCodes(const std::vector<std::string>& codes);

// Issues the cookie for an administrator. `key` must not be empty; `now` is seconds since
// 1970-01-01 (IssueTimeNow() for the current time).
AdminCookie IssueAdminCookie(std::string_view key, std::string_view name, std::string_view list, int64_t now);
// The current time on the runtime clock (tests fix it), in seconds since 1970-01-01.
int64_t IssueTimeNow();

// The four keys of the cookie kAdminCookieName among `cookies`, each URL-decoded as
// Cookies().Value(name, key) reads it: "" for a key the cookie lacks, all "" when there is no
// such cookie or it holds no keys. The last cookie decoded on the calling thread is kept (and
// compared in constant time), so that the host's check and the page's of one request decode it
// once.
AdminCookie AdminCookieOf(const web::CookieCollection& cookies);

// True when the four values are what IssueAdminCookie issued under `key`, not older than
// `lifetime` seconds at `now`. False for an empty key, name or list. Constant-time comparison.
// The outcome of the last signature checked on the calling thread is kept for the same key and
// values (compared in constant time); the time is checked on every call.
bool ConfirmAdminCookie(std::string_view key, const AdminCookie& cookie, int64_t now,
                        int64_t lifetime = kAdminCookieDefaultLifetime);

// The HMAC-SHA256 over name, list and issue time, lower-case hex.
std::string AdminCookieSignature(std::string_view key, std::string_view name, std::string_view list,
                                 std::string_view issued);

}  // namespace qv::frame
