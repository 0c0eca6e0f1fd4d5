// The logins. A locked key answers exactly as a wrong password does, and is decided before any
// database or hash work, so neither the text nor the time tells a locked or unknown name apart.
#include "host/logins.h"

#include <algorithm>
#include <iostream>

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

std::string AdminCookieHeader(const std::string& value, bool remove) {
  std::string h = std::string(frame::kAdminCookieName) + "=" + value + "; Path=/; HttpOnly; SameSite=Strict";
  if (remove) h += "; Max-Age=0";
  return h;
}

web::Collection ParsedForm(const std::string& form) {
  auto parsed = web::ParseFormBody(form);
  return parsed ? *parsed : web::Collection();
}

std::vector<std::string> ThrottleKeys(const char* kind, const std::string& user, const HttpRequest& req) {
  return {std::string(kind) + ":" + vb::LCase(user), "address:" + req.remote_addr};
}

}  // namespace

bool LoginThrottle::Locked(const std::vector<std::string>& keys) {
  const auto now = Clock::now();
  std::lock_guard<std::mutex> lock(mu_);
  for (const auto& k : keys) {
    auto it = records_.find(k);
    if (it != records_.end() && it->second.until > now) return true;
  }
  return false;
}

void LoginThrottle::Failed(const std::vector<std::string>& keys) {
  const auto now = Clock::now();
  std::lock_guard<std::mutex> lock(mu_);
  for (const auto& k : keys) {
    if (records_.size() >= limits_.max_keys && !records_.count(k)) {
      auto oldest = std::min_element(records_.begin(), records_.end(),
                                     [](const auto& a, const auto& b) { return a.second.last < b.second.last; });
      records_.erase(oldest);
    }
    Record& r = records_[k];
    if (r.failures > 0 && now - r.last > limits_.forget) r = Record();
    ++r.failures;
    r.last = now;
    const int over = r.failures - limits_.free_failures;
    if (over >= 0) {
      const auto lock_for = std::chrono::seconds(int64_t{1} << std::min(over, 20));
      r.until = now + std::min<std::chrono::seconds>(lock_for, limits_.max_lock);
    }
  }
}

void LoginThrottle::Succeeded(const std::vector<std::string>& keys) {
  std::lock_guard<std::mutex> lock(mu_);
  for (const auto& k : keys) records_.erase(k);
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

std::optional<frame::AdminCookie> Logins::SignedAdmin(const HttpRequest& req) const {
  auto cookies = web::ParseCookieHeader(req.Header("Cookie"));
  const std::string name(frame::kAdminCookieName);
  frame::AdminCookie c{cookies.Value(name, frame::kAdminNameKey), cookies.Value(name, frame::kAdminListKey),
                       cookies.Value(name, frame::kAdminIssuedKey), cookies.Value(name, frame::kAdminSignKey)};
  if (!frame::ConfirmAdminCookie(config_.admin_cookie_key, c, frame::IssueTimeNow(), cookie_lifetime_)) {
    return std::nullopt;
  }
  return c;
}

std::optional<frame::AdminCookie> Logins::ConfirmedAdmin(const HttpRequest& req) const {
  auto c = SignedAdmin(req);
  if (c && !accounts_.AdminLoginLive(Sha256Hex(c->sign), c->name)) return std::nullopt;
  return c;
}

bool Logins::AdminCookieLive(const HttpRequest& req) const {
  auto c = SignedAdmin(req);
  return !c || accounts_.AdminLoginLive(Sha256Hex(c->sign), c->name);
}

void Logins::AdminLogin(const HttpRequest& req, const std::string& form, HttpResponse& res) {
  if (req.method != "POST") {
    if (auto admin = ConfirmedAdmin(req)) return SendHtml(res, 200, AdminHomePage(admin->name, admin->list));
    return SendHtml(res, 200, AdminLoginPage(""));
  }
  web::Collection fields = ParsedForm(form);
  const std::string user = fields.ItemText("username");
  const std::string password = fields.ItemText("password");
  const auto keys = ThrottleKeys("admin", user, req);
  if (throttle_.Locked(keys)) return SendHtml(res, 200, AdminLoginPage(kWrongLogin));
  std::optional<std::string> permissions;
  if (!user.empty() && !password.empty()) permissions = accounts_.CheckAdmin(user, password);
  if (!permissions || permissions->empty()) {
    throttle_.Failed(keys);
    return SendHtml(res, 200, AdminLoginPage(kWrongLogin));
  }
  throttle_.Succeeded(keys);
  const int64_t now = frame::IssueTimeNow();
  auto cookie = frame::IssueAdminCookie(config_.admin_cookie_key, user, *permissions, now);
  accounts_.RecordAdminLogin(Sha256Hex(cookie.sign), user, now, now - cookie_lifetime_);
  res.Add("Set-Cookie", AdminCookieHeader(cookie.CookieValue(), false));
  Redirect(res, "/admin/login.asp");
}

void Logins::AdminLogout(const HttpRequest& req, HttpResponse& res) {
  if (auto c = SignedAdmin(req)) accounts_.RevokeAdminLogin(Sha256Hex(c->sign));
  res.Add("Set-Cookie", AdminCookieHeader("", true));
  Redirect(res, "/admin/login.asp");
}

void Logins::MemberLogin(const HttpRequest& req, const std::string& form, HttpResponse& res) {
  if (req.method != "POST") return SendHtml(res, 200, MemberLoginPage(""));
  web::Collection fields = ParsedForm(form);
  const std::string user = fields.ItemText("username");
  const std::string password = fields.ItemText("password");
  const auto keys = ThrottleKeys("member", user, req);
  if (throttle_.Locked(keys)) return SendHtml(res, 200, MemberLoginPage(kWrongLogin));
  std::optional<MemberAccount> member;
  if (!user.empty() && !password.empty()) member = accounts_.CheckMember(user, password);
  if (!member) {
    throttle_.Failed(keys);
    return SendHtml(res, 200, MemberLoginPage(kWrongLogin));
  }
  throttle_.Succeeded(keys);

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
