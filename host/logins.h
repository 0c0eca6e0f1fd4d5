// The host's two logins: the administrator's (a signed cookie, recorded in the database as a
// login that logout and a new password revoke; then the back-office home page)
// and the member's (a fresh session holding the member's id, flag and name), both behind the
// limit on guessing (host/login_throttle.h). Thread-safe; one per server.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "frame/admin_cookie.h"
#include "host/accounts.h"
#include "host/http_transport.h"
#include "host/login_throttle.h"
#include "host/session_store.h"
#include "host/site_config.h"
#include "platform/web/web.h"

namespace qv::host {

class Logins {
 public:
  Logins(const SiteConfig& config, SessionStore& sessions);

  // What the administrator cookie of one request says, found once per request: whether it is
  // signed by the site and still valid, and whether its login is recorded and not revoked. The
  // login check, the host's own pages and the bar of that request all read this one answer.
  struct AdminOfRequest {
    std::optional<frame::AdminCookie> cookie;  // the signed, valid cookie; nullopt when none
    bool live = false;                         // its login recorded and not revoked
    // The cookie when its login is live: the administrator the request is made by.
    std::optional<frame::AdminCookie> Confirmed() const { return live ? cookie : std::nullopt; }
    // False when the request carries a signed cookie whose login was revoked (or was never
    // recorded): the pages must not see that cookie.
    bool CookieLive() const { return !cookie || live; }
  };
  // The administrator of `req`: the cookie's signature and time checked, then (for a signed
  // cookie) its login looked up in the database, once.
  AdminOfRequest AdminOf(const HttpRequest& req) const;

  // GET: the login form, or the home page of the request's confirmed administrator `admin`
  // (AdminOf(req).Confirmed(): the menu entries whose permission the login holds); POST (with
  // the url-encoded `form`): the cookie and a redirect, or the form with its message.
  void AdminLogin(const HttpRequest& req, const std::optional<frame::AdminCookie>& admin, const std::string& form,
                  HttpResponse& res);
  // Revokes the login of the request's cookie, and removes the cookie.
  void AdminLogout(const HttpRequest& req, HttpResponse& res);
  // GET: the form; POST: a fresh session and the welcome page, or the form with its message.
  void MemberLogin(const HttpRequest& req, const std::string& form, HttpResponse& res);
  // Ends the member's session of the request (the store forgets it, the cookie is removed) and
  // leads to the member login, as the administrator's logout does for its login.
  void MemberLogout(const HttpRequest& req, HttpResponse& res);

 private:
  // The signed cookie of `req` and the login id it names (the SHA-256 of its sign), without the
  // check of its login.
  struct Signed {
    frame::AdminCookie cookie;
    std::string login_id;
  };
  std::optional<Signed> SignedAdmin(const HttpRequest& req) const;

  // How one login attempt ended.
  struct Attempt {
    bool passed = false;
    bool ask_code = false;     // the form asks for the verification code from now on
    std::string_view message;  // the form's message when not passed
  };
  // Runs one login attempt of `kind` for the posted `fields` behind the throttle: the code when
  // the name asks for it, the lock, then `check` (true when the name and password are right).
  // A locked attempt is answered after as long as a refused check takes.
  Attempt Try(std::string_view kind, const HttpRequest& req, const web::Collection& fields,
              const std::function<bool()>& check);
  // Waits as long as a refused check takes, on average (running `check` once when no check has
  // been timed yet).
  void WaitLikeACheck(const std::function<bool()>& check);

  const SiteConfig& config_;
  SessionStore& sessions_;
  Accounts accounts_;
  int64_t cookie_lifetime_ = frame::kAdminCookieDefaultLifetime;
  LoginThrottle throttle_;
  std::atomic<int64_t> refused_check_us_{0};  // moving average of a refused check's time
};

}  // namespace qv::host
