// The host's two logins: the administrator's (a signed cookie, recorded in the database as a
// login that logout and a new password revoke; then the back-office home page)
// and the member's (a fresh session holding the member's id, flag and name), and the limit on
// guessing: failed logins lock the account name and the client address for a time that grows
// with each further failure. Thread-safe; one per server.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "frame/admin_cookie.h"
#include "host/accounts.h"
#include "host/http_transport.h"
#include "host/session_store.h"
#include "host/site_config.h"

namespace qv::host {

// Failed logins per key (an account name, a client address). After `free_failures` failures a
// key is locked, first for one second, then twice as long after each further failure, at most
// `max_lock`; a key forgets its failures `forget` after the last one. At most `max_keys` keys
// are remembered (the oldest is dropped), so made-up names cost bounded memory.
class LoginThrottle {
 public:
  using Clock = std::chrono::steady_clock;
  struct Limits {
    int free_failures = 5;
    std::chrono::seconds max_lock{300};
    std::chrono::seconds forget{900};
    std::size_t max_keys = 100000;
  };
  LoginThrottle() : LoginThrottle(Limits{}) {}
  explicit LoginThrottle(Limits limits) : limits_(limits) {}

  // True when any of `keys` is locked now.
  bool Locked(const std::vector<std::string>& keys);
  void Failed(const std::vector<std::string>& keys);
  void Succeeded(const std::vector<std::string>& keys);

 private:
  struct Record {
    int failures = 0;
    Clock::time_point last;
    Clock::time_point until;
  };
  Limits limits_;
  std::mutex mu_;
  std::map<std::string, Record> records_;
};

class Logins {
 public:
  Logins(const SiteConfig& config, SessionStore& sessions);

  // GET: the login form, or the home page of an administrator whose cookie holds (the menu
  // entries whose permission the login holds); POST (with
  // the url-encoded `form`): the cookie and a redirect, or the form with its message.
  void AdminLogin(const HttpRequest& req, const std::string& form, HttpResponse& res);
  // Revokes the login of the request's cookie, and removes the cookie.
  void AdminLogout(const HttpRequest& req, HttpResponse& res);
  // GET: the form; POST: a fresh session and the welcome page, or the form with its message.
  void MemberLogin(const HttpRequest& req, const std::string& form, HttpResponse& res);
  // Ends the member's session of the request (the store forgets it, the cookie is removed) and
  // leads to the member login, as the administrator's logout does for its login.
  void MemberLogout(const HttpRequest& req, HttpResponse& res);

  // The administrator cookie of `req` when it is signed by the site, still valid, and its
  // login not revoked.
  std::optional<frame::AdminCookie> ConfirmedAdmin(const HttpRequest& req) const;
  // False when `req` carries an administrator cookie whose login was revoked (or was never
  // recorded): the pages must not see that cookie.
  bool AdminCookieLive(const HttpRequest& req) const;

 private:
  // The signed cookie of `req`, without the check of its login.
  std::optional<frame::AdminCookie> SignedAdmin(const HttpRequest& req) const;

  const SiteConfig& config_;
  SessionStore& sessions_;
  Accounts accounts_;
  int64_t cookie_lifetime_ = frame::kAdminCookieDefaultLifetime;
  LoginThrottle throttle_;
};

}  // namespace qv::host
