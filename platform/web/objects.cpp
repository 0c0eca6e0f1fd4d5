// The concrete web objects shared by the host and the tests. A response keeps its whole state
// readable, and once ended or redirected it refuses every change, so a block that runs on after
// a redirect cannot alter what is sent. MapPath works on the text of the path alone: it never
// looks at the disk, and it refuses any path that climbs above the site root at any step.
#include "platform/web/objects.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "platform/vb/functions.h"
#include "platform/vb/script_error.h"
#include "platform/web/codec.h"

namespace qv::web {
namespace {

// Keeps the state behind a page's web objects in memory. The request parses its form and gathers
// its server variables on first use and caches them from const methods without a lock, so one
// request belongs to one thread. The response collects body, status and header settings, and
// OutgoingHeaders turns those settings into a header list at the end. The server resolves paths as
// lists of segments, with ApplyPath applying the same rules to the page's path and to the
// requested one. Session and application values sit behind mutexes and are handed out by value.
bool HasLineBreak(std::string_view s) {
  // The length is given because the set contains a NUL, at which a plain literal would end; a NUL
  // is therefore refused like a line break.
  return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// Header names are HTTP tokens.
bool IsTokenChar(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// A Location is sent as given, but control characters (CR, LF ...) would split the header:
// they go out percent-encoded.
std::string SafeLocation(std::string_view url) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(url.size());
  for (const char c : url) {
    // As a signed char, bytes from 0x80 up would be negative, pass the "< 0x20" test and be
    // encoded; they are meant to go out unchanged.
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) {
      // CR LF becomes "%0D%0A". A "%" already in the address is left alone, so existing escapes
      // are not encoded twice.
      out.push_back('%');
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 0x0F]);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// A local date and time as a time_t.
std::time_t LocalToTime(vb::DateValue d) {
  const vb::Variant v(d);
  std::tm tm{};
  tm.tm_year = vb::Year(v) - 1900;
  tm.tm_mon = vb::Month(v) - 1;
  tm.tm_mday = vb::Day(v);
  tm.tm_hour = vb::Hour(v);
  tm.tm_min = vb::Minute(v);
  tm.tm_sec = vb::Second(v);
  // Lets mktime work out whether daylight saving applies on that date; 0 would put summer times an
  // hour off.
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

// Splits a site path at "/" (backslashes already turned), dropping empty and "." pieces and
// applying ".." to `segments`; false when ".." would climb above the root.
bool ApplyPath(std::string_view path, std::vector<std::string>& segments) {
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view piece = path.substr(start, end - start);
    // ".." also removes segments the caller put in: ["shop"] with "../img/./a.gif" ends as ["img",
    // "a.gif"]. On false, `segments` is left as it stood at the failing step.
    if (piece == "..") {
      if (segments.empty()) return false;
      segments.pop_back();
    } else if (!piece.empty() && piece != ".") {
      segments.emplace_back(piece);
    }
    start = end + 1;
  }
  return true;
}

std::string Slashes(std::string_view path) {
  std::string out(path);
  for (char& c : out) {
    // Must run before ApplyPath, which splits at "/" only and would take "..\x" for a single
    // ordinary name.
    if (c == '\\') c = '/';
  }
  return out;
}

}  // namespace

// ---- MemoryRequest -----------------------------------------------------------------------

MemoryRequest::MemoryRequest(RequestParts parts)
    : query_(ParseQueryString(parts.query_string)),
      form_body_(std::move(parts.form_body)),
      cookies_(parts.cookies ? std::move(*parts.cookies) : ParseCookieHeader(parts.cookie_header)),
      server_variables_source_(std::move(parts.server_variables_source)),
      server_variable_finder_(server_variables_source_ ? std::move(parts.server_variable_finder) : nullptr),
      server_variable_parts_(std::move(parts.server_variables)) {}

void MemoryRequest::TakeServerVariablesNow() const {
  if (!server_variables_source_) return;
  // The source is called before it is cleared, so if it throws, the next lookup tries again; once
  // it succeeds it is not called a second time.
  server_variable_parts_ = server_variables_source_();
  server_variables_source_ = nullptr;
  server_variable_finder_ = nullptr;
}

const Collection& MemoryRequest::ServerVariables() const {
  if (!server_variables_) {
    TakeServerVariablesNow();
    Collection& c = server_variables_.emplace();
    c.Reserve(server_variable_parts_.size());
    // The values are moved out of the list, which is safe because FindServerVariable goes to the
    // collection as soon as that exists.
    for (auto& [name, value] : server_variable_parts_) c.Set(name, std::move(value));
    server_variable_parts_.clear();
  }
  return *server_variables_;
}

std::optional<std::string> MemoryRequest::FindServerVariable(std::string_view name) const {
  if (server_variables_) return Request::FindServerVariable(name);
  // Answers for one name without gathering the whole list; the source stays in place for a later
  // ServerVariables call.
  if (server_variable_finder_) return server_variable_finder_(name);
  TakeServerVariablesNow();
  // Searched from the end, so the last entry wins when a name occurs twice.
  for (auto it = server_variable_parts_.rbegin(); it != server_variable_parts_.rend(); ++it) {
    if (EqualsIgnoreCase(it->first, name)) return it->second;
  }
  return std::nullopt;
}

const Collection& MemoryRequest::Form() const {
  // The body is parsed once. A failure is remembered in form_bad_, so each later call raises the
  // same error without parsing again.
  if (!form_ && !form_bad_) {
    form_ = ParseFormBody(form_body_);
    form_bad_ = !form_;
  }
  if (form_bad_) {
    throw vb::ScriptError(vb::err::kProviderError, "Request object: the posted form data cannot be read");
  }
  return *form_;
}

std::string MemoryRequest::FormText() const { return Form().WholeText(); }

// ---- BufferedResponse --------------------------------------------------------------------

void BufferedResponse::Write(const vb::Variant& value) {
  // Tested before any conversion, so after the end even a value whose Text() would raise is
  // silently ignored.
  if (ended_) return;
  if (value.is_string()) {
    body_ += value.as_string();  // a page's whole text, mostly: appended without a copy of its own
    return;
  }
  body_ += value.Text();
}

void BufferedResponse::WriteText(std::string_view text) {
  if (ended_) return;
  body_ += text;
}

// Keeps the body, status and headers collected so far; calling it again changes nothing.
void BufferedResponse::End() { ended_ = true; }

void BufferedResponse::Redirect(std::string_view url) {
  if (ended_) return;
  // Text written before the redirect is dropped, but headers added earlier stay.
  body_.clear();
  status_code_ = 302;
  status_text_ = "302 Object moved";
  location_ = SafeLocation(url);
  ended_ = true;
}

void BufferedResponse::SetBuffer(bool on) {
  if (ended_) return;
  buffer_ = on;
}

void BufferedResponse::SetExpires(int32_t minutes) {
  if (ended_) return;
  // Kept as minutes and turned into a date by OutgoingHeaders, so the count starts when the
  // headers are built, not here. A negative number gives a date in the past.
  expires_minutes_ = minutes;
}

void BufferedResponse::SetExpiresAbsolute(vb::DateValue when) {
  if (ended_) return;
  expires_absolute_ = when;
}

void BufferedResponse::SetCacheControl(std::string_view value) {
  if (ended_) return;
  if (HasLineBreak(value)) throw vb::ScriptError(vb::err::kInvalidProcedureCall);
  cache_control_ = std::string(value);
}

void BufferedResponse::AddHeader(std::string_view name, std::string_view value) {
  if (ended_) return;
  bool name_ok = !name.empty();
  for (const char c : name) name_ok = name_ok && IsTokenChar(c);
  // A line break in the value would start a new header line. Headers are appended, so adding a
  // name twice sends it twice.
  if (!name_ok || HasLineBreak(value)) throw vb::ScriptError(vb::err::kInvalidProcedureCall);
  headers_.emplace_back(std::string(name), std::string(value));
}

void BufferedResponse::SetStatus(std::string_view status) {
  if (ended_) return;
  const bool digits = status.size() >= 3 && status[0] >= '1' && status[0] <= '9' && status[1] >= '0' &&
                      status[1] <= '9' && status[2] >= '0' && status[2] <= '9';
  // After the three digits the text must end or go on with a space: "404" and "404 Not Found"
  // pass, "4040" does not.
  if (!digits || (status.size() > 3 && status[3] != ' ') || HasLineBreak(status)) {
    throw vb::ScriptError(vb::err::kInvalidProcedureCall);
  }
  status_code_ = (status[0] - '0') * 100 + (status[1] - '0') * 10 + (status[2] - '0');
  status_text_ = std::string(status);
}

std::vector<std::pair<std::string, std::string>> BufferedResponse::OutgoingHeaders(
    std::chrono::system_clock::time_point now) const {
  std::vector<std::pair<std::string, std::string>> out = headers_;
  if (location_) out.emplace_back("Location", *location_);
  out.emplace_back("Cache-Control", cache_control_);
  std::optional<std::time_t> expires;
  if (expires_minutes_) {
    // Widened before multiplying, so a large number of minutes does not overflow 32 bits; 1440
    // minutes adds 86400 seconds.
    expires = std::chrono::system_clock::to_time_t(now) + static_cast<std::time_t>(*expires_minutes_) * 60;
  }
  if (expires_absolute_) {
    const std::time_t t = LocalToTime(*expires_absolute_);
    // When both settings are present the earlier time wins: one hour from 12:00 against an
    // absolute 12:30 gives 12:30.
    if (!expires || t < *expires) expires = t;
  }
  if (expires) out.emplace_back("Expires", HttpDate(*expires));
  return out;
}

// ---- SiteServer --------------------------------------------------------------------------

SiteServer::SiteServer(std::filesystem::path site_root, std::string page_path, const com::Registry& registry)
    : registry_(&registry) {
  root_ = std::filesystem::absolute(site_root).lexically_normal();
  // A root given as "/srv/site/" still ends in a slash after normalising and so has no file name;
  // its parent path is "/srv/site". The file system root itself is left alone.
  if (!root_.has_filename() && root_.has_parent_path() && root_ != root_.root_path()) {
    root_ = root_.parent_path();
  }
  std::vector<std::string> segments;
  ApplyPath(Slashes(page_path), segments);  // a page path above the root stays at the root
  for (const std::string& s : segments) page_path_ += "/" + s;
  if (page_path_.empty()) page_path_ = "/";
}

// registry_ points at the registry given to the constructor, which must outlive this object.
vb::ObjectRef SiteServer::CreateObject(std::string_view progid) const { return registry_->Create(progid); }

std::string SiteServer::MapPath(std::string_view path) const {
  // System file calls stop at a NUL, so the file opened could differ from the path checked here.
  if (path.find('\0') != std::string_view::npos) {
    throw vb::ScriptError(vb::err::kInvalidProcedureCall);
  }
  const std::string p = Slashes(path);
  std::vector<std::string> segments;
  if (p.empty() || p.front() != '/') {
    // Page-relative: start from the folder of the current page.
    ApplyPath(page_path_, segments);
    // Drops the page's own name: from "/shop/list.asp", "../img/a.gif" starts at ["shop"] and maps
    // to img/a.gif under the root. An empty path gives the page's folder.
    if (!segments.empty()) segments.pop_back();
  }
  if (!ApplyPath(p, segments)) {
    throw vb::ScriptError(vb::err::kProviderError, "Server.MapPath: the path leaves the site root");
  }
  std::filesystem::path out = root_;
  // No segment holds a "/", so each one is appended; an operand starting with "/" would replace
  // the root instead.
  for (const std::string& s : segments) out /= s;
  return out.string();
}

// ---- MemorySession -----------------------------------------------------------------------

vb::Variant MemorySession::Get(std::string_view key) const {
  std::lock_guard lock(mu_);
  auto it = values_.find(key);
  // The value is copied while the lock is held, so later writes do not touch the caller's copy,
  // though an object inside it is shared. A missing key gives Empty.
  return it == values_.end() ? vb::Variant() : it->second;
}

void MemorySession::Set(std::string_view key, vb::Variant value) {
  std::lock_guard lock(mu_);
  if (auto it = values_.find(key); it != values_.end()) {
    it->second = std::move(value);
    return;
  }
  // A new key is stored in lower case, and that is the form Keys returns.
  values_.emplace(vb::LCase(key), std::move(value));
}

void MemorySession::Remove(std::string_view key) {
  std::lock_guard lock(mu_);
  if (auto it = values_.find(key); it != values_.end()) values_.erase(it);
}

std::vector<std::string> MemorySession::Keys() const {
  std::lock_guard lock(mu_);
  std::vector<std::string> keys;
  keys.reserve(values_.size());
  for (const auto& [k, v] : values_) keys.push_back(k);
  // Sorted so that the result does not depend on the order of the container.
  std::sort(keys.begin(), keys.end());
  return keys;
}

// ---- MemoryApplication -------------------------------------------------------------------

vb::Variant MemoryApplication::Get(std::string_view key) const {
  std::shared_lock lock(mu_);
  auto it = values_.find(key);
  return it == values_.end() ? vb::Variant() : it->second;
}

void MemoryApplication::Set(std::string_view key, vb::Variant value) {
  // Shuts out readers and other writers for this call only. A Get followed by a Set is not one
  // step: another thread may write in between.
  std::unique_lock lock(mu_);
  if (auto it = values_.find(key); it != values_.end()) {
    it->second = std::move(value);
    return;
  }
  // Unlike in the session, the key keeps the spelling of its first Set.
  values_.emplace(std::string(key), std::move(value));
}

}  // namespace qv::web
