// The logins. A locked key answers exactly as a wrong password does, after as long as a refused
// check takes, and an unknown name costs the same check as a known one: neither the text nor
// the time tells a locked or an unknown name apart. The verification code a name asks is taken
// from the session once: a picture answers one attempt.
#include "host/logins.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <thread>

#include "host/admin_home.h"
#include "host/answers.h"
#include "host/crypto.h"
#include "host/http_objects.h"
#include "host/own_pages.h"
#include "platform/vb/functions.h"
#include "platform/web/codec.h"

namespace qv::host {

namespace {

constexpr const char* kWrongLogin = "用户名或密码错误，请重新输入。";
constexpr const char* kWrongCode = "对不起，请您正确输入验证码！";

std::string AdminCookieHeader(const std::string& value, bool remove) {
  std::string h = std::string(frame::kAdminCookieName) + "=" + value + "; Path=/; HttpOnly; SameSite=Strict";
  if (remove) h += "; Max-Age=0";
  return h;
}

web::Collection ParsedForm(const std::string& form) {
  auto parsed = web::ParseFormBody(form);
  return parsed ? *parsed : web::Collection();
}

// True when the posted code is the four digits of the session's code `expected`.
bool CodeIsRight(const std::string& posted, const vb::Variant& expected) {
  if (posted.empty() || posted.size() > 4 || posted.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  try {
    return !expected.is_empty() && !expected.is_null() && std::stoi(posted) == vb::CLng(expected);
  } catch (const vb::ScriptError&) {
    return false;
  }
}

}  // namespace

Logins::Attempt Logins::Try(std::string_view kind, const HttpRequest& req, const web::Collection& fields,
                            const std::function<bool()>& check) {
  const LoginKeys keys = LoginKeysOf(kind, fields.ItemText("username"), req.remote_addr);
  const LoginThrottle::Gate gate = throttle_.Before(keys);
  // The code first: a wrong code gets the same answer whether the address is locked or not.
  if (gate.ask_code) {
    HostSession session(sessions_, web::ParseCookieHeader(req.Header("Cookie")).Value(kSessionCookie));
    const vb::Variant expected = session.Get("SafeCode");
    if (!expected.is_empty()) session.Remove("SafeCode");
    session.Release();
    if (!CodeIsRight(fields.ItemText("Verifycode"), expected)) {
      if (!gate.locked) throttle_.Failed(keys);
      return {false, true, kWrongCode};
    }
  }
  if (gate.locked) {
    WaitLikeACheck(check);
    return {false, gate.ask_code, kWrongLogin};
  }
  const auto start = std::chrono::steady_clock::now();
  if (check()) {
    throttle_.Succeeded(keys);
    return {true, false, ""};
  }
  const auto took =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
  const int64_t average = refused_check_us_.load();
  refused_check_us_.store(average == 0 ? took : (average * 7 + took) / 8);
  throttle_.Failed(keys);
  return {false, throttle_.Before(keys).ask_code, kWrongLogin};
}

void Logins::WaitLikeACheck(const std::function<bool()>& check) {
  const int64_t average = refused_check_us_.load();
  if (average == 0) {
    check();
    return;
  }
  std::this_thread::sleep_for(std::chrono::microseconds(average));
}

Logins::Logins(const SiteConfig& config, SessionStore& sessions)
    : config_(config), sessions_(sessions), accounts_(config.connstr) {
  // Read as the frame reads it, so the host's login page and the pages agree on whether an
  // administrator is still logged in: a positive number of seconds, else the default.
  auto it = config.extra.find("AdminCookieLifetime");
  if (it != config.extra.end()) {
    const vb::Variant v(it->second);
    if (vb::IsNumeric(v)) {
      const double seconds = vb::CDbl(v);
      if (seconds > 0 && seconds < 1e12) cookie_lifetime_ = static_cast<int64_t>(seconds);
    }
  }
}

namespace {

// The last cookie this thread found signed, for the same Cookie header text under the same key:
// its decoding, the check of its signature and the hash of its sign are not done again for it.
// Only a signature that held is kept; the time is checked on every request, and the login's
// liveness by the caller. The header is compared in constant time, as the signature is.
struct ConfirmedHeader {
  std::string key;
  std::string header;
  frame::AdminCookie cookie;
  std::string login_id;
};
thread_local ConfirmedHeader t_confirmed;

}  // namespace

std::optional<Logins::Signed> Logins::SignedAdmin(const HttpRequest& req) const {
  const std::string header = req.Header("Cookie");
  const std::string& key = config_.admin_cookie_key;
  const bool known =
      !t_confirmed.header.empty() && t_confirmed.key == key && ConstantTimeEquals(header, t_confirmed.header);
  frame::AdminCookie c = known ? t_confirmed.cookie : frame::AdminCookieOf(web::ParseCookieHeader(header));
  // A cookie without a name or a list is never confirmed: the clock is not read for it.
  if (c.name.empty() || c.list.empty()) return std::nullopt;
  if (!frame::ConfirmAdminCookie(key, c, frame::IssueTimeNow(), cookie_lifetime_)) return std::nullopt;
  if (known) return Signed{std::move(c), t_confirmed.login_id};
  Signed s{c, Sha256Hex(c.sign)};
  t_confirmed = {key, header, std::move(c), s.login_id};
  return s;
}

Logins::AdminOfRequest Logins::AdminOf(const HttpRequest& req) const {
  AdminOfRequest admin;
  std::optional<Signed> s = SignedAdmin(req);
  if (!s) return admin;
  admin.live = accounts_.AdminLoginLive(s->login_id, s->cookie.name);
  admin.cookie = std::move(s->cookie);
  return admin;
}

void Logins::AdminLogin(const HttpRequest& req, const std::optional<frame::AdminCookie>& admin,
                        const std::string& form, HttpResponse& res) {
  if (req.method != "POST") {
    if (admin) return SendHtml(res, 200, AdminHomePage(admin->name, admin->list));
    return SendHtml(res, 200, AdminLoginPage(""));
  }
  web::Collection fields = ParsedForm(form);
  const std::string user = fields.ItemText("username");
  const std::string password = fields.ItemText("password");
  std::optional<std::string> permissions;
  const Attempt attempt = Try("admin", req, fields, [&] {
    permissions = accounts_.CheckAdmin(user, password);
    return !user.empty() && !password.empty() && permissions && !permissions->empty();
  });
  if (!attempt.passed) return SendHtml(res, 200, AdminLoginPage(attempt.message, attempt.ask_code));
  const int64_t now = frame::IssueTimeNow();
  auto cookie = frame::IssueAdminCookie(config_.admin_cookie_key, user, *permissions, now);
  accounts_.RecordAdminLogin(Sha256Hex(cookie.sign), user, now, now - cookie_lifetime_);
  res.Add("Set-Cookie", AdminCookieHeader(cookie.CookieValue(), false));
  Redirect(res, "/admin/login.asp");
}

void Logins::AdminLogout(const HttpRequest& req, HttpResponse& res) {
  if (auto s = SignedAdmin(req)) accounts_.RevokeAdminLogin(s->login_id);
  res.Add("Set-Cookie", AdminCookieHeader("", true));
  Redirect(res, "/admin/login.asp");
}

void Logins::MemberLogin(const HttpRequest& req, const std::string& form, HttpResponse& res) {
  if (req.method != "POST") return SendHtml(res, 200, MemberLoginPage(""));
  web::Collection fields = ParsedForm(form);
  const std::string user = fields.ItemText("username");
  const std::string password = fields.ItemText("password");
  std::optional<MemberAccount> member;
  const Attempt attempt = Try("member", req, fields, [&] {
    member = accounts_.CheckMember(user, password);
    return !user.empty() && !password.empty() && member.has_value();
  });
  if (!attempt.passed) return SendHtml(res, 200, MemberLoginPage(attempt.message, attempt.ask_code));

  // A fresh session at login, so an id known before the login is worth nothing after it.
  HostSession session(sessions_, web::ParseCookieHeader(req.Header("Cookie")).Value(kSessionCookie));
  session.Abandon();
  session.Set("id", member->id);
  session.Set("flag", member->flag);
  session.Set("user", vb::Variant(member->user));
  if (session.created()) res.Add("Set-Cookie", SessionCookieHeader(session.id()));
  session.Release();
  // The flag of a paid member is 1; any other value (or one that is not a number) is not.
  bool paid = false;
  if (!member->flag.is_null() && !member->flag.is_empty()) {
    try {
      paid = member->flag.Text() == "1";
    } catch (const vb::ScriptError& e) {
      std::cerr << "member login: flag of " << member->user << ": " << e.description() << "\n";
    }
  }
  SendHtml(res, 200, MemberWelcomePage(member->user, paid));
}

void Logins::MemberLogout(const HttpRequest& req, HttpResponse& res) {
  HostSession session(sessions_, web::ParseCookieHeader(req.Header("Cookie")).Value(kSessionCookie));
  session.Abandon();
  session.Release();
  res.Add("Set-Cookie", SessionCookieHeader("") + "; Max-Age=0");
  Redirect(res, "/login/login1.asp");
}

}  // namespace qv::host
