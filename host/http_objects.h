// The web objects of one HTTP request: the raw request parts read from the host's request, the visitor's Session over the host's session store, and the Application store of
// the site's configuration. A HostSession belongs to the worker thread serving the request; the
// application store is filled once and shared by all of them.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "host/session_store.h"
#include "host/site_config.h"
#include "platform/web/objects.h"
#include "platform/web/web.h"

namespace qv::host {

struct HttpRequest;

// The name of the host's session cookie.
inline constexpr const char* kSessionCookie = "QVSESSIONID";

// The form of a request, as the url-encoded text a web::MemoryRequest parses: a url-encoded
// body as it stands, the text parts of a multipart body re-encoded (uploaded files are not form
// fields), and nothing for any other body (text/plain, JSON, no type). Media types and their
// parameter names are compared without regard to case. `status` is 0, or the status the host
// answers instead: 400 for a multipart body that does not parse, 413 for more than
// `max_fields` fields.
struct FormBody {
  std::string text;
  int status = 0;
};
FormBody FormBodyOf(const HttpRequest& req, std::size_t max_fields);

// The raw parts of `req` for a web::MemoryRequest: the query string from the raw target (so
// query and form stay apart), the form body given, the Cookie header and the server variables
// (built in one pass over the headers).
web::RequestParts RequestPartsOf(const HttpRequest& req, std::string form_body);
// As RequestPartsOf, but the server variables are made from `req` when the page first reads one
// (most pages read none): `req` must stay as it is until then, or until the request object's
// TakeServerVariablesNow.
web::RequestParts RequestPartsReadLater(const HttpRequest& req, std::string form_body);

// The visitor's session for one request. The session is looked up from the request's cookie;
// when there is none it is created only when a value is first stored. While the request holds
// the session, the session's lock is taken, so two requests of one visitor run one after the
// other.
class HostSession : public web::Session {
 public:
  // Finds (and locks) the session named by `cookie_id`, if it is live.
  HostSession(SessionStore& store, std::string_view cookie_id);
  ~HostSession() override;

  vb::Variant Get(std::string_view key) const override;
  void Set(std::string_view key, vb::Variant value) override;
  void Remove(std::string_view key) override;

  // Drops the session from the store (logout); later Sets start a new one.
  void Abandon();
  // The session id when a session exists; "" otherwise.
  std::string id() const;
  // True when this request created the session (the cookie must be sent).
  bool created() const { return created_; }
  // Releases the session's lock (at the end of the request; the destructor does it too).
  void Release();

 private:
  SessionStore& store_;
  mutable std::mutex mu_;
  std::shared_ptr<SessionEntry> entry_;
  std::unique_lock<std::mutex> hold_;  // the entry's lock while this request uses it
  bool created_ = false;
  bool changed_ = false;  // values set or removed since the session was read
};

// The application store of a site: "connstr", "ProgramLb", "db", "AdminCookieKey" and every
// further key of the configuration file.
std::shared_ptr<web::MemoryApplication> MakeApplication(const SiteConfig& config);

// The Set-Cookie value of the session cookie: HttpOnly, SameSite=Lax, path "/".
std::string SessionCookieHeader(const std::string& id);

}  // namespace qv::host
