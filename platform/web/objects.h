// The concrete web objects, used by the HTTP host and by the tests alike: a request built from
// its raw parts, a buffered response whose whole state can be read, the server utilities of a
// site root and page, and in-memory session and application stores. MemoryRequest,
// BufferedResponse and SiteServer belong to the thread serving their request; MemorySession
// and MemoryApplication lock internally and may be shared between requests.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/com/com.h"
#include "platform/web/web.h"

namespace qv::web {

// The raw parts of a request, as they arrive over HTTP.
struct RequestParts {
  std::string query_string{};   // after the "?", not decoded
  std::string form_body{};      // url-encoded form body, not decoded ("" if none)
  std::string cookie_header{};  // the Cookie header ("a=1; b=k1=v1&k2=v2")
  std::vector<std::pair<std::string, std::string>> server_variables{};  // name, value
  // The Cookie header as parsed already (by the host, which reads the session's cookie from it);
  // when given, cookie_header is not read again.
  std::optional<CookieCollection> cookies{};
  // When set, the server variables are made by calling it at the first read of one (and
  // server_variables is not read): a page that reads none costs none.
  std::function<std::vector<std::pair<std::string, std::string>>()> server_variables_source{};
  // With a source: one server variable read alone (nullopt: none of that name) before anything
  // made them, found by calling it instead: it answers as what the source makes would.
  std::function<std::optional<std::string>(std::string_view name)> server_variable_finder{};
};

// A request built from its raw parts. The query string and cookies are read at construction;
// the form body is parsed at its first read, and a body that cannot be parsed raises
// ScriptError 0x80004005 at every read of the form. The host passes only url-encoded bodies.
// The server-variable collection is built at its first read; one variable alone is found in the
// parts as given (a name given twice reads its last value, as in the collection).
class MemoryRequest : public Request {
 public:
  explicit MemoryRequest(RequestParts parts);

  const Collection& QueryString() const override { return query_; }
  std::string QueryStringText() const override { return query_.WholeText(); }
  const Collection& Form() const override;
  std::string FormText() const override;
  const CookieCollection& Cookies() const override { return cookies_; }
  const Collection& ServerVariables() const override;
  // Makes the server variables from their source now, if they come from one and are not made
  // yet: what the source reads may go after this.
  void TakeServerVariablesNow() const;

 protected:
  std::optional<std::string> FindServerVariable(std::string_view name) const override;

 private:
  Collection query_;
  std::string form_body_;
  mutable std::optional<Collection> form_;  // parsed at first read
  mutable bool form_bad_ = false;           // the body did not parse
  CookieCollection cookies_;
  mutable std::function<std::vector<std::pair<std::string, std::string>>()>
      server_variables_source_;  // until the parts are made
  mutable std::function<std::optional<std::string>(std::string_view)>
      server_variable_finder_;  // as long as the source
  mutable std::vector<std::pair<std::string, std::string>>
      server_variable_parts_;                           // until the collection is built
  mutable std::optional<Collection> server_variables_;  // built at first read
};

// A response that keeps everything in memory until the host sends it.
class BufferedResponse : public Response {
 public:
  BufferedResponse() = default;

  void Write(const vb::Variant& value) override;
  // As Write of a string Variant holding `text`, without the Variant.
  void WriteText(std::string_view text);
  // Makes room for a body of `bytes` (what is written is the same; it is not copied to grow).
  void Reserve(std::size_t bytes) { body_.reserve(bytes); }
  void End() override;
  void Redirect(std::string_view url) override;
  bool Buffer() const override { return buffer_; }
  void SetBuffer(bool on) override;
  void SetExpires(int32_t minutes) override;
  void SetExpiresAbsolute(vb::DateValue when) override;
  void SetCacheControl(std::string_view value) override;
  void AddHeader(std::string_view name, std::string_view value) override;
  void SetStatus(std::string_view status) override;
  bool IsEnded() const override { return ended_; }
  std::optional<std::string> RedirectedTo() const override { return location_; }

  // The buffered body.
  const std::string& Body() const { return body_; }
  // Gives up the buffered body (the host, once the page is done): the body is empty after.
  std::string TakeBody() { return std::move(body_); }
  // The status code (200 unless set or redirected).
  int StatusCode() const { return status_code_; }
  // The status line text ("200 OK", "302 Object moved", ...).
  const std::string& StatusText() const { return status_text_; }
  // The headers added with AddHeader, in order.
  const std::vector<std::pair<std::string, std::string>>& Headers() const { return headers_; }
  // The Expires minutes set, if any.
  std::optional<int32_t> ExpiresMinutes() const { return expires_minutes_; }
  // The ExpiresAbsolute time set, if any.
  std::optional<vb::DateValue> ExpiresAbsolute() const { return expires_absolute_; }
  // The CacheControl value ("private" unless set).
  const std::string& CacheControl() const { return cache_control_; }

  // Every header to send, for a response finished at `now`: the added headers, then
  // Location (when redirected), Cache-Control, and Expires (an HTTP date, the earlier of the
  // Expires and ExpiresAbsolute settings) when either was set.
  std::vector<std::pair<std::string, std::string>> OutgoingHeaders(
      std::chrono::system_clock::time_point now) const;

 private:
  std::string body_;
  bool ended_ = false;
  bool buffer_ = true;
  std::optional<std::string> location_;
  int status_code_ = 200;
  std::string status_text_ = "200 OK";
  std::vector<std::pair<std::string, std::string>> headers_;
  std::optional<int32_t> expires_minutes_;
  std::optional<vb::DateValue> expires_absolute_;
  std::string cache_control_ = "private";
};

// The server utilities of one request: the site root folder, the path of the page being served
// (for page-relative paths), and the registry that creates objects.
class SiteServer : public Server {
 public:
  // `site_root` must name an existing folder or be absolute; it is made absolute and
  // normalised. `page_path` is the page's site path ("/member/tradeinfo/save_info.asp";
  // backslashes accepted).
  SiteServer(std::filesystem::path site_root, std::string page_path,
             const com::Registry& registry = com::Registry::Global());

  vb::ObjectRef CreateObject(std::string_view progid) const override;
  std::optional<com::ComponentTexts> DescribeObject(std::string_view progid) const override {
    return registry_->Describe(progid);
  }
  std::string MapPath(std::string_view path) const override;
  std::filesystem::path SiteRoot() const override { return root_; }

  // The page's site path, with "/" separators.
  const std::string& PagePath() const { return page_path_; }

 private:
  std::filesystem::path root_;  // absolute, normalised, no trailing separator
  std::string page_path_;       // "/a/b/page.asp"
  const com::Registry* registry_;
};

// A session store held in memory, safe for concurrent use.
class MemorySession : public Session {
 public:
  MemorySession() = default;

  vb::Variant Get(std::string_view key) const override;
  void Set(std::string_view key, vb::Variant value) override;
  void Remove(std::string_view key) override;
  // The keys stored, in lower case, sorted.
  std::vector<std::string> Keys() const;

 private:
  mutable std::mutex mu_;
  NoCaseMap<vb::Variant> values_;  // key in lower case
};

// An application store held in memory: filled at start-up, read by every request.
class MemoryApplication : public Application {
 public:
  MemoryApplication() = default;

  vb::Variant Get(std::string_view key) const override;
  // Stores `value` under `key` (start-up and tests).
  void Set(std::string_view key, vb::Variant value);

 private:
  mutable std::shared_mutex mu_;
  NoCaseMap<vb::Variant> values_;  // key as first set
};

}  // namespace qv::web
