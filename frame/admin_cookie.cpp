// Issue and confirmation of the administrator cookie. The signature covers the name, the
// permission list and the issue time, each length-prefixed so that no two different triples
// sign the same bytes; it is compared in constant time.
#include "frame/admin_cookie.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cmath>
#include <stdexcept>

#include "platform/vb/clock.h"
#include "platform/web/codec.h"
#include "platform/web/secrets.h"

namespace qv::frame {

namespace {

constexpr double kUnixEpochSerial = 25569.0;  // 1970-01-01 as a date serial

// Each value is written as its byte count, a colon and the bytes: name "a" with list "bc" starts
// "1:a2:bc", while "ab" with "c" starts "2:ab1:c". A change to this layout invalidates the cookies
// already issued.
std::string SignedText(std::string_view name, std::string_view list, std::string_view issued) {
  std::string s;
  s.reserve(name.size() + list.size() + issued.size() + 24);
  s.append(std::to_string(name.size())).append(":").append(name);
  s.append(std::to_string(list.size())).append(":").append(list);
  s.append(std::to_string(issued.size())).append(":").append(issued);
  return s;
}

// The last cookie value decoded on this thread, and the last signature checked.
struct DecodedCookie {
  // Empty until a first cookie is decoded; AdminCookieOf tests for that before comparing.
  std::string raw;
  AdminCookie cookie;
};
thread_local DecodedCookie t_decoded;
struct CheckedSignature {
  bool checked = false;
  std::string key;
  AdminCookie cookie;
  // Covers the signature alone; the age is left out because it changes between calls.
  bool holds = false;
};

// Whether every value of `a` is the same as `b`'s, each compared in constant time.
bool SameCookie(const AdminCookie& a, const AdminCookie& b) {
  const bool name = web::ConstantTimeEquals(a.name, b.name);
  const bool list = web::ConstantTimeEquals(a.list, b.list);
  const bool issued = web::ConstantTimeEquals(a.issued, b.issued);
  const bool sign = web::ConstantTimeEquals(a.sign, b.sign);
  // The plain & on four finished results avoids the early exit of &&, so the time taken does not
  // tell which value differed.
  return name & list & issued & sign;
}
thread_local CheckedSignature t_checked;

bool AllDigits(std::string_view s) {
  // Eighteen digits fit in int64_t, so the later std::stoll cannot overflow; signs and blanks are
  // refused too.
  if (s.empty() || s.size() > 18) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

std::string AdminCookie::CookieValue() const {
  return web::MakeKeyedCookieValue({{std::string(kAdminNameKey), name},
                                    {std::string(kAdminListKey), list},
                                    {std::string(kAdminIssuedKey), issued},
                                    {std::string(kAdminSignKey), sign}});
}

// Codes "01" and "02" give "01,02", and no codes give "". Nothing is escaped, so a code must not
// contain the separator.
std::string JoinAdminCodes(const std::vector<std::string>& codes) {
  std::string out;
  for (size_t i = 0; i < codes.size(); ++i) {
    if (i) out.append(kAdminCodeSeparator);
    out.append(codes[i]);
  }
  return out;
}

std::string AdminCookieSignature(std::string_view key, std::string_view name, std::string_view list,
                                 std::string_view issued) {
  std::string text = SignedText(name, list, issued);
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  // HMAC returns null on failure; throwing keeps an unfilled buffer from being turned into a
  // signature.
  if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
            reinterpret_cast<const unsigned char*>(text.data()), text.size(), mac, &len)) {
    throw std::runtime_error("HMAC-SHA256 failed");
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(len * 2);
  for (unsigned int i = 0; i < len; ++i) {
    // High half first: byte 0xA7 becomes "a7", so the 32 bytes of SHA-256 give 64 characters.
    hex.push_back(kHex[mac[i] >> 4]);
    hex.push_back(kHex[mac[i] & 15]);
  }
  return hex;
}

int64_t IssueTimeNow() {
  double serial = vb::Clock::Now().serial;
  // Serial 25570.5 is 1.5 days after the epoch, giving 129600. Rounding matters because a fraction
  // of a day is rarely exact in a double and truncation could lose a second.
  return static_cast<int64_t>(std::llround((serial - kUnixEpochSerial) * 86400.0));
}

AdminCookie IssueAdminCookie(std::string_view key, std::string_view name, std::string_view list, int64_t now) {
  if (key.empty()) throw std::invalid_argument("an administrator cookie needs a key");
  AdminCookie c;
  c.name = std::string(name);
  c.list = std::string(list);
  c.issued = std::to_string(now);
  // Signs the very text stored in issued, so confirmation can sign the received text again without
  // parsing it.
  c.sign = AdminCookieSignature(key, name, list, c.issued);
  return c;
}

AdminCookie AdminCookieOf(const web::CookieCollection& cookies) {
  if (!cookies.HasKeys(kAdminCookieName)) return {};
  const std::string raw = cookies.Value(kAdminCookieName);  // as sent, since it holds keys
  if (!t_decoded.raw.empty() && web::ConstantTimeEquals(raw, t_decoded.raw)) return t_decoded.cookie;
  // The initializers follow the member order of AdminCookie, which must stay name, list, issued,
  // sign.
  AdminCookie c{web::KeyedCookieValue(raw, kAdminNameKey).value_or(std::string()),
                web::KeyedCookieValue(raw, kAdminListKey).value_or(std::string()),
                web::KeyedCookieValue(raw, kAdminIssuedKey).value_or(std::string()),
                web::KeyedCookieValue(raw, kAdminSignKey).value_or(std::string())};
  t_decoded = {raw, c};
  return c;
}

bool ConfirmAdminCookie(std::string_view key, const AdminCookie& cookie, int64_t now, int64_t lifetime) {
  // The all-empty cookie that AdminCookieOf returns when none was sent ends here, before any HMAC
  // is computed.
  if (key.empty() || cookie.name.empty() || cookie.list.empty()) return false;
  if (!AllDigits(cookie.issued)) return false;
  // The key is part of the comparison, so a changed key forces a new computation. Failed outcomes
  // are kept as well as good ones.
  if (!t_checked.checked || t_checked.key != key || !SameCookie(cookie, t_checked.cookie)) {
    const std::string expected = AdminCookieSignature(key, cookie.name, cookie.list, cookie.issued);
    t_checked = {true, std::string(key), cookie, web::ConstantTimeEquals(cookie.sign, expected)};
  }
  if (!t_checked.holds) return false;
  int64_t issued = std::stoll(cookie.issued);
  // A cookie from the future (beyond small clock drift) or past its lifetime fails.
  constexpr int64_t kAllowedDrift = 300;
  // With now at 1000000, an issue time of 1000300 still passes and 1000301 fails.
  if (issued > now + kAllowedDrift) return false;
  // An age of exactly the lifetime passes: by default 28800 seconds is accepted and 28801 is not.
  if (now - issued > lifetime) return false;
  return true;
}

}  // namespace qv::frame
