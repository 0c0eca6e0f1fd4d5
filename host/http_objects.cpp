// Request parts, session and application objects over the host's requests.
#include "host/http_objects.h"

#include <iostream>

#include "host/http_transport.h"
#include "platform/vb/functions.h"
#include "platform/web/codec.h"

namespace qv::host {

namespace {

// Host name of a Host header value: "example.com:8080" is "example.com", "[::1]:80" is "::1".
std::string HostName(const std::string& host) {
  if (!host.empty() && host.front() == '[') {
    auto close = host.find(']');
    return close == std::string::npos ? host : host.substr(1, close - 1);
  }
  auto colon = host.find(':');
  return colon == std::string::npos ? host : host.substr(0, colon);
}

std::string_view TrimSpace(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The character that a browser writes as `escape` in a form's names ("%22", "%0D", "%0A"), or 0.
char FormNameEscape(std::string_view escape) {
  if (escape == "%22") return '"';
  if (web::EqualsIgnoreCase(escape, "%0D")) return '\r';
  if (web::EqualsIgnoreCase(escape, "%0A")) return '\n';
  return 0;
}

// The parameters of a header value "type; a=1; b=\"x y\"": names in lower case, quotes removed.
// The first element is the value before the first ';', in lower case. A quoted value ends at the
// next quote: browsers write a form's names and file names as they stand, a backslash included,
// and a quote in them as "%22" (CR and LF as "%0D" and "%0A"), which `form_names` reads back.
std::vector<std::pair<std::string, std::string>> HeaderParameters(std::string_view value, bool form_names) {
  std::vector<std::pair<std::string, std::string>> out;
  std::size_t i = 0;
  bool first = true;
  while (i <= value.size()) {
    // A ';' inside quotes does not end a parameter.
    std::size_t j = i;
    bool quoted = false;
    for (; j < value.size() && (quoted || value[j] != ';'); ++j)
      if (value[j] == '"') quoted = !quoted;
    std::string_view item = TrimSpace(value.substr(i, j - i));
    if (first) {
      out.emplace_back(vb::LCase(item), "");
      first = false;
    } else if (!item.empty()) {
      const std::size_t eq = item.find('=');
      std::string name = vb::LCase(TrimSpace(item.substr(0, eq)));
      std::string_view v = eq == std::string_view::npos ? std::string_view() : TrimSpace(item.substr(eq + 1));
      std::string text;
      if (v.size() >= 2 && v.front() == '"' && v.back() == '"') {
        v = v.substr(1, v.size() - 2);
        for (std::size_t k = 0; k < v.size(); ++k) {
          const char c = form_names ? FormNameEscape(v.substr(k, 3)) : 0;
          if (c) {
            text.push_back(c);
            k += 2;
          } else {
            text.push_back(v[k]);
          }
        }
      } else {
        text = std::string(v);
      }
      out.emplace_back(std::move(name), std::move(text));
    }
    i = j + 1;
  }
  return out;
}

const std::string* Parameter(const std::vector<std::pair<std::string, std::string>>& params,
                             std::string_view name) {
  for (std::size_t k = 1; k < params.size(); ++k) {
    if (params[k].first == name) return &params[k].second;
  }
  return nullptr;
}

// The text fields of a multipart/form-data body as url-encoded text; false when the body does
// not parse (no opening or closing delimiter, a part without its blank line).
bool MultipartFields(std::string_view body, const std::string& boundary, std::size_t max_fields, FormBody& out) {
  const std::string delimiter = "--" + boundary;
  std::size_t pos = body.find(delimiter);
  if (pos == std::string_view::npos) return false;
  pos += delimiter.size();
  const std::string next = "\r\n" + delimiter;
  std::size_t fields = 0;
  while (true) {
    if (body.substr(pos, 2) == "--") return true;  // the closing delimiter
    // Skip blanks after the delimiter, then its line break.
    while (pos < body.size() && (body[pos] == ' ' || body[pos] == '\t')) ++pos;
    if (body.substr(pos, 2) != "\r\n") return false;
    pos += 2;
    const std::size_t head_end = body.find("\r\n\r\n", pos);
    if (head_end == std::string_view::npos) return false;
    std::string_view head = body.substr(pos, head_end - pos);
    const std::size_t content = head_end + 4;
    const std::size_t end = body.find(next, content);
    if (end == std::string_view::npos) return false;
    std::string name;
    bool is_file = false;
    std::size_t line = 0;
    while (line <= head.size()) {
      std::size_t eol = head.find("\r\n", line);
      if (eol == std::string_view::npos) eol = head.size();
      std::string_view h = head.substr(line, eol - line);
      const std::size_t colon = h.find(':');
      if (colon != std::string_view::npos &&
          web::EqualsIgnoreCase(TrimSpace(h.substr(0, colon)), "Content-Disposition")) {
        auto params = HeaderParameters(h.substr(colon + 1), true);
        if (const std::string* n = Parameter(params, "name")) name = *n;
        is_file = Parameter(params, "filename") != nullptr;
      }
      line = eol + 2;
    }
    if (++fields > max_fields) {
      out.status = 413;
      return true;
    }
    if (!is_file && !name.empty()) {
      if (!out.text.empty()) out.text += "&";
      out.text += web::UrlEncode(name) + "=" + web::UrlEncode(body.substr(content, end - content));
    }
    pos = end + next.size();
  }
}

}  // namespace

FormBody FormBodyOf(const HttpRequest& req, std::size_t max_fields) {
  FormBody form;
  const auto params = HeaderParameters(req.Header("Content-Type"), false);
  const std::string& type = params.front().first;
  if (type == "application/x-www-form-urlencoded") {
    std::size_t fields = req.body.empty() ? 0 : 1;
    for (char c : req.body) fields += c == '&';
    if (fields > max_fields)
      form.status = 413;
    else
      form.text = req.body;
    return form;
  }
  if (type == "multipart/form-data") {
    const std::string* boundary = Parameter(params, "boundary");
    if (!boundary || boundary->empty() || !MultipartFields(req.body, *boundary, max_fields, form)) {
      form = FormBody();
      form.status = 400;
    }
    if (form.status != 0) form.text.clear();
  }
  return form;
}

namespace {

// The server variables of `req`, in the order a page's collection lists them.
std::vector<std::pair<std::string, std::string>> ServerVariablesOf(const HttpRequest& req) {
  // The first Host, Content-Type and Content-Length, in one pass over the headers.
  const std::string* found[3] = {nullptr, nullptr, nullptr};
  static constexpr std::string_view kNames[3] = {"Host", "Content-Type", "Content-Length"};
  for (const auto& [name, value] : req.headers) {
    for (std::size_t i = 0; i < 3; ++i) {
      if (!found[i] && web::EqualsIgnoreCase(name, kNames[i])) found[i] = &value;
    }
  }
  const auto text = [&](std::size_t i) { return found[i] ? *found[i] : std::string(); };

  const std::string host = text(0);
  std::vector<std::pair<std::string, std::string>> sv;
  sv.reserve(14 + req.headers.size());
  sv.emplace_back("URL", req.path);
  sv.emplace_back("SCRIPT_NAME", req.path);
  sv.emplace_back("PATH_INFO", req.path);
  sv.emplace_back("REQUEST_METHOD", req.method);
  sv.emplace_back("QUERY_STRING", req.query);
  sv.emplace_back("REMOTE_ADDR", req.remote_addr);
  sv.emplace_back("REMOTE_HOST", req.remote_addr);
  sv.emplace_back("LOCAL_ADDR", req.local_addr);
  sv.emplace_back("SERVER_NAME", host.empty() ? req.local_addr : HostName(host));
  sv.emplace_back("SERVER_PORT", std::to_string(req.local_port));
  sv.emplace_back("SERVER_PROTOCOL", req.version);
  sv.emplace_back("HTTPS", "off");
  sv.emplace_back("CONTENT_TYPE", text(1));
  sv.emplace_back("CONTENT_LENGTH", text(2));
  for (const auto& [name, value] : req.headers) {
    sv.emplace_back(web::ServerVariableNameOfHeader(name), value);
  }
  return sv;
}

// True when the server variable of header `header` is named `name` (without regard to case):
// ServerVariableNameOfHeader(header) compared without making it.
bool IsVariableOfHeader(std::string_view name, std::string_view header) {
  if (name.size() != 5 + header.size() || !vb::StartsWithIgnoreCase(name, "HTTP_")) return false;
  for (std::size_t i = 0; i < header.size(); ++i) {
    const char c = header[i] == '-' ? '_' : header[i];
    if (!vb::EqualsIgnoreCase(std::string_view(&c, 1), name.substr(5 + i, 1))) return false;
  }
  return true;
}

// The server variable `name` of `req` as ServerVariablesOf lists it (the last of a name given
// twice), without making the others; nullopt when there is none.
std::optional<std::string> ServerVariableOf(const HttpRequest& req, std::string_view name) {
  for (auto it = req.headers.rbegin(); it != req.headers.rend(); ++it) {
    if (IsVariableOfHeader(name, it->first)) return it->second;
  }
  const auto is = [&](std::string_view fixed) { return vb::EqualsIgnoreCase(name, fixed); };
  const auto first = [&](std::string_view header) {
    for (const auto& [n, value] : req.headers) {
      if (web::EqualsIgnoreCase(n, header)) return value;
    }
    return std::string();
  };
  if (is("URL") || is("SCRIPT_NAME") || is("PATH_INFO")) return req.path;
  if (is("REQUEST_METHOD")) return req.method;
  if (is("QUERY_STRING")) return req.query;
  if (is("REMOTE_ADDR") || is("REMOTE_HOST")) return req.remote_addr;
  if (is("LOCAL_ADDR")) return req.local_addr;
  if (is("SERVER_NAME")) {
    const std::string host = first("Host");
    return host.empty() ? req.local_addr : HostName(host);
  }
  if (is("SERVER_PORT")) return std::to_string(req.local_port);
  if (is("SERVER_PROTOCOL")) return req.version;
  if (is("HTTPS")) return std::string("off");
  if (is("CONTENT_TYPE")) return first("Content-Type");
  if (is("CONTENT_LENGTH")) return first("Content-Length");
  return std::nullopt;
}

}  // namespace

web::RequestParts RequestPartsOf(const HttpRequest& req, std::string form_body) {
  web::RequestParts parts = RequestPartsReadLater(req, std::move(form_body));
  parts.server_variables_source = nullptr;
  parts.server_variable_finder = nullptr;
  parts.server_variables = ServerVariablesOf(req);
  return parts;
}

web::RequestParts RequestPartsReadLater(const HttpRequest& req, std::string form_body) {
  web::RequestParts parts;
  parts.query_string = req.query;
  parts.form_body = std::move(form_body);
  parts.cookie_header = req.Header("Cookie");
  parts.server_variables_source = [&req] { return ServerVariablesOf(req); };
  parts.server_variable_finder = [&req](std::string_view name) { return ServerVariableOf(req, name); };
  return parts;
}

HostSession::HostSession(SessionStore& store, std::string_view cookie_id) : store_(store) {
  if (!cookie_id.empty()) {
    entry_ = store_.Find(cookie_id);
    if (entry_) {
      hold_ = std::unique_lock<std::mutex>(entry_->lock);
      if (!store_.Reload(*entry_)) {
        hold_.unlock();
        entry_.reset();
      }
    }
  }
}

HostSession::~HostSession() { Release(); }

void HostSession::Release() {
  std::lock_guard<std::mutex> lock(mu_);
  if (entry_ && hold_.owns_lock() && (changed_ || entry_->stale)) {
    changed_ = false;
    try {
      store_.Save(*entry_);
    } catch (const std::exception& e) {
      std::cerr << "cannot save session: " << e.what() << "\n";
    } catch (...) {
      std::cerr << "cannot save session\n";
    }
  }
  if (hold_.owns_lock()) hold_.unlock();
}

vb::Variant HostSession::Get(std::string_view key) const {
  std::lock_guard<std::mutex> lock(mu_);
  if (!entry_) return vb::Variant();
  auto it = entry_->values.find(key);
  return it == entry_->values.end() ? vb::Variant() : it->second;
}

void HostSession::Set(std::string_view key, vb::Variant value) {
  std::lock_guard<std::mutex> lock(mu_);
  if (!entry_) {
    entry_ = store_.Create();
    hold_ = std::unique_lock<std::mutex>(entry_->lock);
    created_ = true;
  }
  // The verification code alone leaves a session anonymous: the first to go when the store is
  // full.
  if (!web::EqualsIgnoreCase(key, "SafeCode")) store_.Keep(entry_);
  changed_ = true;
  auto it = entry_->values.find(key);
  if (it == entry_->values.end())
    entry_->values.emplace(std::string(key), std::move(value));
  else
    it->second = std::move(value);
}

void HostSession::Remove(std::string_view key) {
  std::lock_guard<std::mutex> lock(mu_);
  if (!entry_) return;
  auto it = entry_->values.find(key);
  if (it != entry_->values.end()) {
    entry_->values.erase(it);
    changed_ = true;
  }
}

void HostSession::Abandon() {
  std::lock_guard<std::mutex> lock(mu_);
  if (!entry_) return;
  store_.Remove(entry_->id);
  if (hold_.owns_lock()) hold_.unlock();
  entry_.reset();
  created_ = false;
  changed_ = false;
}

std::string HostSession::id() const {
  std::lock_guard<std::mutex> lock(mu_);
  return entry_ ? entry_->id : std::string();
}

std::shared_ptr<web::MemoryApplication> MakeApplication(const SiteConfig& config) {
  auto app = std::make_shared<web::MemoryApplication>();
  for (const auto& [k, v] : config.extra) app->Set(k, vb::Variant(v));
  app->Set("connstr", vb::Variant(config.connstr));
  app->Set("ProgramLb", vb::Variant(config.program_lb));
  app->Set("db", vb::Variant(config.db));
  app->Set("AdminCookieKey", vb::Variant(config.admin_cookie_key));
  return app;
}

std::string SessionCookieHeader(const std::string& id) {
  return std::string(kSessionCookie) + "=" + id + "; Path=/; HttpOnly; SameSite=Lax";
}

}  // namespace qv::host
