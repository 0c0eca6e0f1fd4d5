// URL and HTML codecs and the parsers of query strings, form bodies and cookies. Everything
// that leaves these functions is valid UTF-8: the lenient decoders replace broken bytes with
// U+FFFD, the strict ones refuse them.
#include "platform/web/codec.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/vb/functions.h"

namespace qv::web {
namespace {

// Converts between the escaped text of HTTP and HTML and plain strings, collections and dates.
// Decoding has two stages: DecodeBytes undoes the escapes byte by byte, and only then is the
// result repaired or checked as UTF-8, because the bytes of one character may come from separate
// escapes. The parsers work the other way round from a plain decoder: they split at the raw
// separators first and decode each part afterwards, so an escaped "&" or "=" stays data. Nothing
// is kept between calls.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Length of the well-formed UTF-8 sequence at s[i], or 0 when the bytes there are not one.
size_t Utf8SequenceLength(std::string_view s, size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) return 1;
  size_t n;
  uint32_t cp;
  // 0xC0 and 0xC1 could only start two-byte forms of ASCII characters, so they are left out here
  // and the two-byte case needs no range check further down.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3;
    cp = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4;
    cp = b0 & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text counts as malformed; this test also keeps the loop
  // below within the text.
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, the euro
    // sign.
    cp = (cp << 6) | (b & 0x3F);
  }
  // Refuses forms longer than needed, such as E0 80 AF for "/", and the surrogates D800 to DFFF,
  // which UTF-8 does not allow.
  if (n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) return 0;
  if (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) return 0;
  return n;
}

// Decodes escapes, and "+" as `plus` says; `ok` turns false at a malformed escape (kept
// literally).
std::string DecodeBytes(std::string_view text, Plus plus, bool& ok) {
  size_t i = 0;
  while (i < text.size() && text[i] != '%' && (text[i] != '+' || plus == Plus::kLiteral)) ++i;
  // Most paths, keys and values have nothing to decode: copied whole.
  if (i == text.size()) return std::string(text);
  std::string out;
  // An escape shrinks from three bytes to one and nothing grows, so this one reservation is
  // enough.
  out.reserve(text.size());
  out.append(text.data(), i);
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+' && plus == Plus::kSpace) {
      out.push_back(' ');
    } else if (c == '%') {
      // A digit beyond the end of the text reads as -1, so "%4" at the end is malformed rather
      // than read out of bounds.
      const int hi = i + 1 < text.size() ? HexValue(text[i + 1]) : -1;
      const int lo = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
      if (hi < 0 || lo < 0) {
        ok = false;
        // Only the "%" is consumed; the characters after it are looked at afresh, so "%%41" gives
        // "%A".
        out.push_back('%');
      } else {
        out.push_back(static_cast<char>(hi * 16 + lo));
        // Steps over both digits, so decoded output is not decoded again: "%2541" gives "%41", not
        // "A".
        i += 2;
      }
    } else {
      out.push_back(c);
    }
  }
  return out;
}

bool IsValidUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const size_t n = Utf8SequenceLength(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// True when every byte of `s` is ASCII (and so `s` is valid UTF-8 as it stands).
bool IsAscii(std::string_view s) {
  for (const char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// `s` with every byte that is not part of a well-formed UTF-8 sequence replaced by U+FFFD.
std::string RepairUtf8(std::string s) {
  if (IsAscii(s) || IsValidUtf8(s)) return s;
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const size_t n = Utf8SequenceLength(s, i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      // Moves on by a single byte, so a broken sequence loses no good text after it: E2 82
      // followed by "A" gives two U+FFFD and then "A".
      ++i;
    } else {
      out.append(s, i, n);
      i += n;
    }
  }
  return out;
}

// Calls `each(key, value)` for every non-empty "&"-separated piece of `text`.
template <class F>
void ForEachPair(std::string_view text, F each) {
  size_t start = 0;
  // With "<=", a text ending in "&" yields one last empty piece, which is skipped; after the final
  // piece start is size + 1 and the loop ends.
  while (start <= text.size()) {
    size_t end = text.find('&', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view piece = text.substr(start, end - start);
    if (!piece.empty()) {
      // The first "=" divides the piece, so "a=b=c" is key "a" with value "b=c".
      const size_t eq = piece.find('=');
      if (eq == std::string_view::npos) {
        each(piece, std::string_view());
      } else {
        each(piece.substr(0, eq), piece.substr(eq + 1));
      }
    }
    start = end + 1;
  }
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

bool EqualsIgnoreCase(std::string_view a, std::string_view b) { return vb::EqualsIgnoreCase(a, b); }

std::string PercentDecode(std::string_view text, Plus plus) {
  bool ok = true;
  return DecodeBytes(text, plus, ok);
}

std::string UrlDecode(std::string_view text) { return RepairUtf8(PercentDecode(text, Plus::kSpace)); }

std::optional<std::string> UrlDecodeStrict(std::string_view text) {
  bool ok = true;
  std::string out = DecodeBytes(text, Plus::kSpace, ok);
  // The UTF-8 check covers the whole decoded text, so broken bytes sent without escapes are
  // refused too.
  if (!ok || !IsValidUtf8(out)) return std::nullopt;
  return out;
}

std::string UrlEncode(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (const char c : text) {
    // Taken as unsigned because a negative char would give a negative index into kHex below.
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '_' ||
        b == '.' || b == '~') {
      out.push_back(c);
    } else if (b == ' ') {
      // A real "+" falls to the branch below and becomes "%2B", so UrlDecode can tell the two
      // apart.
      out.push_back('+');
    } else {
      out.push_back('%');
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 0x0F]);
    }
  }
  return out;
}

namespace {
// Works in one pass over the source, so the "&" of an entity just written is not escaped again.
// Text that is already encoded gets encoded twice: "&lt;" becomes "&amp;lt;".
std::string HtmlEntities(std::string_view text, bool apostrophe) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'':
        if (apostrophe) {
          out += "&#39;";
          break;
        }
        [[fallthrough]];
      default: out.push_back(c);
    }
  }
  return out;
}
}  // namespace

std::string HtmlEncode(std::string_view text) { return HtmlEntities(text, false); }

std::string HtmlEscape(std::string_view text) { return HtmlEntities(text, true); }

Collection ParseQueryString(std::string_view text) {
  Collection c;
  ForEachPair(text,
              [&](std::string_view key, std::string_view value) { c.Add(UrlDecode(key), UrlDecode(value)); });
  c.SetWholeText(std::string(text));
  return c;
}

std::optional<Collection> ParseFormBody(std::string_view text) {
  Collection c;
  bool ok = true;
  ForEachPair(text, [&](std::string_view key, std::string_view value) {
    // ForEachPair cannot be stopped early, so after the first bad pair the remaining ones are
    // passed over here.
    if (!ok) return;
    auto k = UrlDecodeStrict(key);
    auto v = UrlDecodeStrict(value);
    if (!k || !v) {
      ok = false;
      return;
    }
    c.Add(*k, std::move(*v));
  });
  if (!ok) return std::nullopt;
  c.SetWholeText(std::string(text));
  return c;
}

CookieCollection ParseCookieHeader(std::string_view header) {
  CookieCollection jar;
  size_t start = 0;
  while (start <= header.size()) {
    size_t end = header.find(';', start);
    if (end == std::string_view::npos) end = header.size();
    const std::string_view piece = TrimBlanks(header.substr(start, end - start));
    const size_t eq = piece.find('=');
    // A piece without "=" or with nothing before it is no cookie and is dropped; "a=" is kept with
    // an empty value.
    if (!piece.empty() && eq != std::string_view::npos && eq > 0) {
      std::string_view value = TrimBlanks(piece.substr(eq + 1));
      // The length test keeps a lone quote from counting as both the opening and the closing one.
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
      }
      // The value stays encoded because a keyed value must be split at "&" and "=" before its
      // parts are decoded, which KeyedCookieValue does.
      jar.Add(UrlDecode(TrimBlanks(piece.substr(0, eq))), std::string(value));
    }
    start = end + 1;
  }
  return jar;
}

std::optional<std::string> KeyedCookieValue(std::string_view raw_value, std::string_view key) {
  std::optional<std::string> found;
  ForEachPair(raw_value, [&](std::string_view k, std::string_view v) {
    // The first matching key wins. Only the stored key is decoded; the caller passes `key` in
    // plain form.
    if (!found && EqualsIgnoreCase(UrlDecode(k), key)) found = UrlDecode(v);
  });
  return found;
}

std::string MakeKeyedCookieValue(const std::vector<std::pair<std::string, std::string>>& keys) {
  std::string out;
  for (const auto& [k, v] : keys) {
    // Every pair adds at least its "=", so `out` is empty only before the first pair, even when a
    // key is empty.
    if (!out.empty()) out.push_back('&');
    out += UrlEncode(k);
    out.push_back('=');
    out += UrlEncode(v);
  }
  return out;
}

std::string ServerVariableNameOfHeader(std::string_view header_name) {
  std::string out(5 + header_name.size(), '\0');
  std::memcpy(out.data(), "HTTP_", 5);
  char* to = out.data() + 5;
  for (const char c : header_name) {
    *to++ = c == '-' ? '_' : (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return out;
}

namespace {

constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
// In the order of tm_mon, counted from 0: HttpDate indexes the table and ParseHttpDate takes the
// position found as the month.
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

std::string HttpDate(std::time_t t) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[tm.tm_wday], tm.tm_mday,
                kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

std::optional<std::time_t> ParseHttpDate(std::string_view text) {
  // "Sun, 06 Nov 1994 08:49:37 GMT": 29 characters at fixed places.
  if (text.size() != 29 || text.substr(3, 2) != ", " || text.substr(25) != " GMT") return std::nullopt;
  // Accepts digits only, so a sign or a blank inside a field fails; with at most four digits the
  // sum cannot overflow.
  auto number = [&](std::size_t at, std::size_t n, int& out) {
    out = 0;
    for (std::size_t i = at; i < at + n; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      out = out * 10 + (text[i] - '0');
    }
    return true;
  };
  std::tm tm{};
  int month = -1;
  for (int m = 0; m < 12; ++m) {
    if (text.substr(8, 3) == kMonths[m]) month = m;
  }
  if (month < 0 || text[7] != ' ' || text[11] != ' ' || text[16] != ' ' || text[19] != ':' || text[22] != ':' ||
      !number(5, 2, tm.tm_mday) || !number(12, 4, tm.tm_year) || !number(17, 2, tm.tm_hour) ||
      !number(20, 2, tm.tm_min) || !number(23, 2, tm.tm_sec)) {
    return std::nullopt;
  }
  // Second 60 is let through for leap seconds.
  if (tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_hour > 23 || tm.tm_min > 59 || tm.tm_sec > 60)
    return std::nullopt;
  tm.tm_mon = month;
  tm.tm_year -= 1900;
  // timegm reads the fields as UTC, which makes this the inverse of HttpDate; mktime would shift
  // the result by the local zone. The example above has tm_mday 6, tm_mon 10 and tm_year 94, and
  // gives 784111777.
  return timegm(&tm);
}

}  // namespace qv::web
