// Request parts, session and application objects over cpp-httplib.
#include "host/http_objects.h"

#include <httplib.h>

#include "platform/web/codec.h"

namespace qv::host {

namespace {

std::string HeaderValue(const httplib::Request& req, const char* name) {
  return req.has_header(name) ? req.get_header_value(name) : std::string();
}

// Host name of a Host header value: "example.com:8080" is "example.com", "[::1]:80" is "::1".
std::string HostName(const std::string& host) {
  if (!host.empty() && host.front() == '[') {
    auto close = host.find(']');
    return close == std::string::npos ? host : host.substr(1, close - 1);
  }
  auto colon = host.find(':');
  return colon == std::string::npos ? host : host.substr(0, colon);
}

bool IsMultipart(const httplib::Request& req) {
  std::string type = HeaderValue(req, "Content-Type");
  return type.size() >= 19 && web::EqualsIgnoreCase(type.substr(0, 19), "multipart/form-data");
}

}  // namespace

web::RequestParts RequestPartsOf(const httplib::Request& req) {
  web::RequestParts parts;
  auto q = req.target.find('?');
  parts.query_string = q == std::string::npos ? std::string() : req.target.substr(q + 1);
  if (IsMultipart(req)) {
    for (const auto& [name, part] : req.files) {
      if (!part.filename.empty()) continue;
      if (!parts.form_body.empty()) parts.form_body += "&";
      parts.form_body += web::UrlEncode(name) + "=" + web::UrlEncode(part.content);
    }
  } else {
    parts.form_body = req.body;
  }
  parts.cookie_header = HeaderValue(req, "Cookie");

  const std::string host = HeaderValue(req, "Host");
  auto& sv = parts.server_variables;
  sv.emplace_back("URL", req.path);
  sv.emplace_back("SCRIPT_NAME", req.path);
  sv.emplace_back("PATH_INFO", req.path);
  sv.emplace_back("REQUEST_METHOD", req.method);
  sv.emplace_back("QUERY_STRING", parts.query_string);
  sv.emplace_back("REMOTE_ADDR", req.remote_addr);
  sv.emplace_back("REMOTE_HOST", req.remote_addr);
  sv.emplace_back("LOCAL_ADDR", req.local_addr);
  sv.emplace_back("SERVER_NAME", host.empty() ? req.local_addr : HostName(host));
  sv.emplace_back("SERVER_PORT", std::to_string(req.local_port));
  sv.emplace_back("SERVER_PROTOCOL", req.version);
  sv.emplace_back("HTTPS", "off");
  sv.emplace_back("CONTENT_TYPE", HeaderValue(req, "Content-Type"));
  sv.emplace_back("CONTENT_LENGTH", HeaderValue(req, "Content-Length"));
  for (const auto& [name, value] : req.headers) {
    sv.emplace_back(web::ServerVariableNameOfHeader(name), value);
  }
  return parts;
}

HostSession::HostSession(SessionStore& store, std::string_view cookie_id) : store_(store) {
  if (!cookie_id.empty()) {
    entry_ = store_.Find(cookie_id);
    if (entry_) hold_ = std::unique_lock<std::mutex>(entry_->lock);
  }
}

HostSession::~HostSession() { Release(); }

void HostSession::Release() {
  std::lock_guard<std::mutex> lock(mu_);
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
  auto it = entry_->values.find(key);
  if (it == entry_->values.end()) entry_->values.emplace(std::string(key), std::move(value));
  else it->second = std::move(value);
}

void HostSession::Remove(std::string_view key) {
  std::lock_guard<std::mutex> lock(mu_);
  if (!entry_) return;
  auto it = entry_->values.find(key);
  if (it != entry_->values.end()) entry_->values.erase(it);
}

void HostSession::Abandon() {
  std::lock_guard<std::mutex> lock(mu_);
  if (!entry_) return;
  store_.Remove(entry_->id);
  if (hold_.owns_lock()) hold_.unlock();
  entry_.reset();
  created_ = false;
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
