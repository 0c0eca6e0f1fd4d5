// The text codecs of the web objects: URL decoding and encoding, HTML encoding, and the
// parsers that turn a query string or form body, a Cookie header and a keyed cookie value into
// their collections. The host builds its requests from raw HTTP with these same functions.
// All functions are pure and safe to call from any thread.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/web/web.h"

namespace qv::web {

// How a "+" reads when decoding: a space in a query string, form or cookie; itself in the path
// of an address.
enum class Plus { kSpace, kLiteral };
// Decodes "%XX" escapes (either case of hex digit), and "+" as `plus` says. A "%" that does not
// start two hex digits stays as it is; the bytes are returned as decoded, UTF-8 or not.
std::string PercentDecode(std::string_view text, Plus plus);
// Decodes "%XX" escapes and "+" (a space). Lenient: a "%" that does not start two hex digits
// stays as it is, and bytes that do not form UTF-8 become U+FFFD, so the result is valid UTF-8.
std::string UrlDecode(std::string_view text);
// As UrlDecode, but nullopt when an escape is malformed or the bytes are not UTF-8.
std::optional<std::string> UrlDecodeStrict(std::string_view text);
// UTF-8 bytes as "%XX" (upper-case hex), space as "+", A-Z a-z 0-9 "-" "_" "." "~" kept.
std::string UrlEncode(std::string_view text);
// "&" "<" ">" and the double quote as &amp; &lt; &gt; &quot;; every other character unchanged.
std::string HtmlEncode(std::string_view text);
// As HtmlEncode, and the apostrophe as &#39; too: safe inside either kind of quoted attribute.
std::string HtmlEscape(std::string_view text);

// Reads "k1=v1&k2=v2" into a collection, leniently decoded: empty pieces are skipped, a piece
// without "=" is a key with an empty value. The whole text is kept as given.
Collection ParseQueryString(std::string_view text);
// Reads a form body (application/x-www-form-urlencoded) as ParseQueryString does, strictly:
// nullopt when an escape is malformed or a key or value is not UTF-8.
std::optional<Collection> ParseFormBody(std::string_view text);
// Reads a Cookie header ("a=1; b=k1=v1&k2=v2"): names URL-decoded, values kept as sent.
CookieCollection ParseCookieHeader(std::string_view header);
// The value of `key` in a keyed cookie value "k1=v1&k2=v2" (keys compared without regard to
// case after decoding), URL-decoded; nullopt when the key is not there.
std::optional<std::string> KeyedCookieValue(std::string_view raw_value, std::string_view key);
// Builds a keyed cookie value from key/value pairs, each part URL-encoded.
std::string MakeKeyedCookieValue(const std::vector<std::pair<std::string, std::string>>& keys);
// The server-variable name of a request header: "User-Agent" is "HTTP_USER_AGENT".
std::string ServerVariableNameOfHeader(std::string_view header_name);

// An HTTP date, "Sun, 06 Nov 1994 08:49:37 GMT", independent of the process locale.
std::string HttpDate(std::time_t t);
// The time of an HTTP date in that form; nullopt for any other text.
std::optional<std::time_t> ParseHttpDate(std::string_view text);

// True when `a` and `b` are equal apart from ASCII letter case.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

}  // namespace qv::web
