// The request path of the host. Order of dispatch: the host's own pages, then the page classes
// of the registry (case-insensitive page paths), then static files. A page run follows the host
// page contract: create the page object with the request's call context set, call the blocks
// (in the host page's order, or every listed block in ascending order inside a minimal frame),
// stop after the abort code or once the response is ended or redirected, send what the page
// buffered, release the object (it lives on as the thread's current page object).
#include "host/server.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

#include "frame/admin_access.h"
#include "frame/admin_cookie.h"
#include "frame/page_object.h"
#include "frame/private_files.h"
#include "host/access_log.h"
#include "host/accounts.h"
#include "host/host_page.h"
#include "host/http_objects.h"
#include "host/own_pages.h"
#include "host/session_store.h"
#include "host/static_files.h"
#include "host/verify_code.h"
#include "platform/vb/functions.h"
#include "platform/web/codec.h"
#include "platform/web/objects.h"
#include "registry/class_table.h"

namespace qv::host {

namespace fs = std::filesystem;

namespace {

constexpr const char* kHtml = "text/html; charset=utf-8";

// Set once the request handler has written the access line of the request this worker thread
// is answering; the server's logger writes it for the answers httplib makes on its own (a
// malformed request, a body over the cap), which never reach the handler.
thread_local bool t_access_logged = false;

// "\admin\about\index.asp" as a site path "/admin/about/index.asp".
std::string SitePath(std::string_view page_path) {
  std::string out(page_path);
  std::replace(out.begin(), out.end(), '\\', '/');
  if (out.empty() || out.front() != '/') out.insert(out.begin(), '/');
  return out;
}

std::string HeaderValue(const httplib::Request& req, const char* name) {
  return req.has_header(name) ? req.get_header_value(name) : std::string();
}

// The posted form of a login request (url-encoded or multipart).
web::Collection PostedForm(const httplib::Request& req) {
  auto form = web::ParseFormBody(RequestPartsOf(req).form_body);
  return form ? *form : web::Collection();
}

std::string AdminCookieHeader(const std::string& value, bool remove) {
  std::string h = std::string(frame::kAdminCookieName) + "=" + value + "; Path=/; HttpOnly; SameSite=Strict";
  if (remove) h += "; Max-Age=0";
  return h;
}

void SendHtml(httplib::Response& res, int status, const std::string& body) {
  res.status = status;
  res.set_header("Cache-Control", "no-cache");
  res.set_content(body, kHtml);
}

void Redirect(httplib::Response& res, const std::string& location) {
  res.status = 302;
  res.set_header("Location", location);
  res.set_header("Cache-Control", "no-cache");
  res.set_content("<html><body>Object moved to <a href=\"" + HtmlEscape(location) +
                      "\">here</a>.</body></html>",
                  kHtml);
}

}  // namespace

std::vector<std::string> AllAdminPermissionCodes() {
  std::set<std::string> codes;
  for (const auto& c : frame::AdminPageChecks()) {
    if (!c.code.empty()) codes.emplace(c.code);
  }
  for (const auto& v : frame::AdminViewCodes()) {
    if (!v.code.empty()) codes.emplace(v.code);
  }
  for (const auto& r : frame::FileManagerRoots()) {
    if (!r.code.empty()) codes.emplace(r.code);
  }
  return {codes.begin(), codes.end()};
}

fs::path DefaultPagesDir() { return fs::path(QV_HOST_SOURCE_DIR) / "host" / "pages"; }
fs::path DefaultDbDir() { return fs::path(QV_HOST_SOURCE_DIR) / "db"; }

struct HostServer::Impl {
  HostSettings settings;
  fs::path site_root;
  httplib::Server http;
  SessionStore sessions;
  HostPageCache pages;
  AccessLog access;
  Accounts accounts;
  std::shared_ptr<web::MemoryApplication> application;
  std::vector<std::string> admin_paths;  // back-office pages for the administrator's home page
  int64_t cookie_lifetime = frame::kAdminCookieDefaultLifetime;

  explicit Impl(HostSettings s)
      : settings(std::move(s)),
        site_root(fs::absolute(settings.site).lexically_normal()),
        pages(settings.pages_dir),
        access(settings.access_log ? *settings.access_log : std::cout, settings.log_requests),
        accounts(settings.config.connstr),
        application(MakeApplication(settings.config)) {
    // The site's private folder, where the pages' private files (the collection database) lie.
    application->Set(frame::kPrivateFolderKey, vb::Variant((site_root / "data").string()));
    // Read as the frame reads it, so the host's login page and the pages agree on whether an
    // administrator is still logged in: a positive number of seconds, else the default.
    auto it = settings.config.extra.find("AdminCookieLifetime");
    if (it != settings.config.extra.end()) {
      const vb::Variant v(it->second);
      if (vb::IsNumeric(v)) {
        const double seconds = vb::CDbl(v);
        if (seconds > 0 && seconds < 1e12) cookie_lifetime = static_cast<int64_t>(seconds);
      }
    }
    for (const auto* cls : registry::AllPageClasses()) {
      std::string p = SitePath(cls->page_path());
      if (!vb::LCase(p).starts_with("/admin/")) continue;
      // A list with views opens on one of them ("action"); one whose view 0 is a real view has
      // no page without it, so it gets a link per view only.
      bool has_view_zero = false;
      std::vector<std::string> views;
      for (const auto& v : frame::AdminViewCodes()) {
        if (v.class_name != cls->class_name()) continue;
        views.push_back(p + "?action=" + std::string(v.view));
        if (v.view == "0") has_view_zero = true;
      }
      if (!has_view_zero) admin_paths.push_back(p);
      admin_paths.insert(admin_paths.end(), views.begin(), views.end());
    }
    std::sort(admin_paths.begin(), admin_paths.end());
  }

  // ---- one request ----------------------------------------------------------------------------

  void Handle(const httplib::Request& req, httplib::Response& res) {
    const auto start = std::chrono::steady_clock::now();
    try {
      Dispatch(req, res);
    } catch (const std::exception& e) {
      std::cerr << "error serving " << req.path << ": " << e.what() << "\n";
      res = httplib::Response();
      SendHtml(res, 500, MessagePage("500 Internal Server Error", "服务器内部错误，请稍后再试。"));
    } catch (...) {
      std::cerr << "error serving " << req.path << "\n";
      res = httplib::Response();
      SendHtml(res, 500, MessagePage("500 Internal Server Error", "服务器内部错误，请稍后再试。"));
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    access.Write(req.method, req.path, res.status, ms);
    t_access_logged = true;
  }

  // An answer that httplib made without the handler (400, 413, ...) gets a page like every
  // other answer of the host, instead of an empty body without a type.
  httplib::Server::HandlerResponse ErrorPage(const httplib::Request&, httplib::Response& res) {
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    const char* reason = res.status == 400   ? "Bad Request"
                         : res.status == 413 ? "Payload Too Large"
                         : res.status == 414 ? "URI Too Long"
                         : res.status == 416 ? "Range Not Satisfiable"
                                             : "Error";
    const std::string title = std::to_string(res.status) + " " + reason;
    SendHtml(res, res.status, MessagePage(title, "无法处理此请求。"));
    return httplib::Server::HandlerResponse::Handled;
  }

  void LogUnhandled(const httplib::Request& req, const httplib::Response& res) {
    if (!t_access_logged) access.Write(req.method, req.path, res.status, 0.0);
    t_access_logged = false;
  }

  void Dispatch(const httplib::Request& req, httplib::Response& res) {
    const std::string& path = req.path;
    const std::string lower = vb::LCase(path);
    const bool post = req.method == "POST";
    if (req.method != "GET" && req.method != "HEAD" && !post) {
      res.set_header("Allow", "GET, HEAD, POST");
      SendHtml(res, 405, MessagePage("405 Method Not Allowed", "不支持此请求方法。"));
      return;
    }
    if (lower.starts_with("/admin/") && lower.ends_with("/login.asp")) return AdminLogin(req, res);
    if (lower == "/admin/logout.asp") return AdminLogout(res);
    if (lower.starts_with("/admin/") && lower.ends_with("/err.asp")) {
      return SendHtml(res, 403, AdminPermissionErrorPage());
    }
    if (lower.ends_with("/login/login1.asp")) return MemberLogin(req, res);
    if (lower.ends_with("/login/chklogin.asp")) {
      return SendHtml(res, 200, ChkLoginPage(web::ParseQueryString(QueryOf(req)).ItemText("login")));
    }
    if (lower == "/login/verifycode.asp") return VerifyCodeImage(req, res);
    if (const frame::PageClass* cls = registry::FindByPagePath(path)) return RunPage(*cls, req, res);
    if (!post && lower.ends_with(".asp")) return ServePlainHostPage(path, res);
    if (post) return NotFound(res);
    ServeStatic(path, res);
  }

  // A host page file with no page class behind it (a member form) is served as it stands, as
  // long as it is plain HTML: a file that calls blocks or writes fields needs its class.
  void ServePlainHostPage(const std::string& path, httplib::Response& res) {
    std::shared_ptr<const HostPageTemplate> tmpl;
    try {
      tmpl = pages.Find(path);
    } catch (const std::exception&) {
      tmpl = nullptr;
    }
    if (!tmpl) return NotFound(res);
    std::string body;
    for (const HostPagePiece& piece : tmpl->pieces()) {
      if (piece.kind != HostPagePiece::Kind::Text) return NotFound(res);
      body += piece.text;
    }
    SendHtml(res, 200, body);
  }

  static std::string QueryOf(const httplib::Request& req) {
    auto q = req.target.find('?');
    return q == std::string::npos ? std::string() : req.target.substr(q + 1);
  }

  void NotFound(httplib::Response& res) {
    SendHtml(res, 404, MessagePage("404 Not Found", "找不到您请求的页面或文件。"));
  }

  void ServeStatic(const std::string& path, httplib::Response& res) {
    auto file = ResolveStaticFile(site_root, path);
    if (!file) return NotFound(res);
    std::ifstream in(*file, std::ios::binary);
    std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) return NotFound(res);
    res.status = 200;
    res.set_content(std::move(body), ContentTypeFor(*file).c_str());
  }

  // ---- the session of a request -----------------------------------------------------------

  std::shared_ptr<HostSession> SessionOf(const httplib::Request& req) {
    auto cookies = web::ParseCookieHeader(HeaderValue(req, "Cookie"));
    return std::make_shared<HostSession>(sessions, cookies.Value(kSessionCookie));
  }

  static void FinishSession(HostSession& session, httplib::Response& res) {
    if (session.created()) res.set_header("Set-Cookie", SessionCookieHeader(session.id()));
    session.Release();
  }

  // ---- page classes -------------------------------------------------------------------------

  void RunPage(const frame::PageClass& cls, const httplib::Request& req, httplib::Response& res) {
    auto tmpl = pages.Find(SitePath(cls.page_path()));  // a broken host page file throws: 500
    auto request = std::make_shared<web::MemoryRequest>(RequestPartsOf(req));
    auto response = std::make_shared<web::BufferedResponse>();
    auto server = std::make_shared<web::SiteServer>(site_root, cls.page_path());
    auto session = SessionOf(req);
    try {
      frame::ScopedCallContext context({application, server, session, request, response});
      frame::PageObjectRef page = frame::CreatePageObject(cls);
      if (tmpl) {
        PlayTemplate(*tmpl, *page, *response);
      } else {
        PlayAllBlocks(cls, *page, *response);
      }
    } catch (...) {
      // The page object outlives the request and holds the session: unlock it here, or every
      // later request of this visitor would wait for it forever.
      session->Release();
      throw;
    }
    FinishSession(*session, res);

    res.status = response->StatusCode();
    std::string content_type = kHtml;
    for (const auto& [name, value] : response->OutgoingHeaders(std::chrono::system_clock::now())) {
      if (web::EqualsIgnoreCase(name, "Content-Type")) content_type = value;
      else res.set_header(name, value);
    }
    res.set_content(response->Body(), content_type.c_str());
  }

  // Runs block `n`; false when the page must stop (abort code, response ended or redirected).
  static bool RunBlock(frame::PageObject& page, int n, const web::BufferedResponse& response) {
    if (!page.HasBlock(n)) return !response.IsEnded();
    try {
      page.RunBlock(n);
    } catch (const vb::ScriptError& e) {
      if (frame::IsAbort(e)) return false;
      std::cerr << page.page_path() << ": Velmarto" << n << ": " << e.description() << "\n";
    }
    return !response.IsEnded();
  }

  static void PlayTemplate(const HostPageTemplate& tmpl, frame::PageObject& page,
                           web::BufferedResponse& response) {
    for (const auto& piece : tmpl.pieces()) {
      if (response.IsEnded()) return;
      switch (piece.kind) {
        case HostPagePiece::Kind::Text:
          response.Write(vb::Variant(piece.text));
          break;
        case HostPagePiece::Kind::Block:
          if (!RunBlock(page, piece.block, response)) return;
          break;
        case HostPagePiece::Kind::Field:
          try {
            response.Write(page.GetProperty(piece.text).Value());
          } catch (const vb::ScriptError& e) {
            std::cerr << page.page_path() << ": field " << piece.text << ": " << e.description()
                      << "\n";
          }
          break;
      }
    }
  }

  static void PlayAllBlocks(const frame::PageClass& cls, frame::PageObject& page,
                            web::BufferedResponse& response) {
    response.Write(vb::Variant(MinimalFrameHead(cls.page_path())));
    for (const auto& block : cls.blocks()) {
      if (!RunBlock(page, block.number, response)) return;
    }
    response.Write(vb::Variant(MinimalFrameTail()));
  }

  // ---- administrator login ----------------------------------------------------------------

  std::optional<frame::AdminCookie> ConfirmedAdmin(const httplib::Request& req) const {
    auto cookies = web::ParseCookieHeader(HeaderValue(req, "Cookie"));
    const std::string name(frame::kAdminCookieName);
    frame::AdminCookie c{cookies.Value(name, frame::kAdminNameKey),
                         cookies.Value(name, frame::kAdminListKey),
                         cookies.Value(name, frame::kAdminIssuedKey),
                         cookies.Value(name, frame::kAdminSignKey)};
    if (!frame::ConfirmAdminCookie(settings.config.admin_cookie_key, c, frame::IssueTimeNow(),
                                   cookie_lifetime)) {
      return std::nullopt;
    }
    return c;
  }

  void AdminLogin(const httplib::Request& req, httplib::Response& res) {
    if (req.method != "POST") {
      if (auto admin = ConfirmedAdmin(req)) return SendHtml(res, 200, AdminHomePage(admin->name, admin_paths));
      return SendHtml(res, 200, AdminLoginPage(""));
    }
    web::Collection form = PostedForm(req);
    const std::string user = form.ItemText("username");
    const std::string password = form.ItemText("password");
    std::optional<std::string> permissions;
    if (!user.empty() && !password.empty()) permissions = accounts.CheckAdmin(user, password);
    if (!permissions || permissions->empty()) {
      return SendHtml(res, 200, AdminLoginPage("用户名或密码错误，请重新输入。"));
    }
    auto cookie = frame::IssueAdminCookie(settings.config.admin_cookie_key, user, *permissions,
                                          frame::IssueTimeNow());
    res.set_header("Set-Cookie", AdminCookieHeader(cookie.CookieValue(), false));
    Redirect(res, "/admin/login.asp");
  }

  void AdminLogout(httplib::Response& res) {
    res.set_header("Set-Cookie", AdminCookieHeader("", true));
    Redirect(res, "/admin/login.asp");
  }

  // ---- member login -----------------------------------------------------------------------

  void MemberLogin(const httplib::Request& req, httplib::Response& res) {
    if (req.method != "POST") return SendHtml(res, 200, MemberLoginPage(""));
    web::Collection form = PostedForm(req);
    const std::string user = form.ItemText("username");
    const std::string password = form.ItemText("password");
    std::optional<MemberAccount> member;
    if (!user.empty() && !password.empty()) member = accounts.CheckMember(user, password);
    if (!member) return SendHtml(res, 200, MemberLoginPage("用户名或密码错误，请重新输入。"));

    // A fresh session at login, so an id known before the login is worth nothing after it.
    auto session = SessionOf(req);
    session->Abandon();
    session->Set("id", member->id);
    session->Set("flag", member->flag);
    session->Set("user", vb::Variant(member->user));
    FinishSession(*session, res);
    bool paid = false;
    try {
      paid = !member->flag.is_null() && !member->flag.is_empty() && member->flag.Text() == "1";
    } catch (const vb::ScriptError&) {
    }
    SendHtml(res, 200, MemberWelcomePage(member->user, paid));
  }

  void VerifyCodeImage(const httplib::Request& req, httplib::Response& res) {
    const int code = NewVerifyCode();
    auto session = SessionOf(req);
    session->Set("SafeCode", vb::Variant(static_cast<int32_t>(code)));
    FinishSession(*session, res);
    res.status = 200;
    res.set_header("Cache-Control", "no-cache, no-store");
    res.set_content(RenderVerifyCodeBmp(code), "image/bmp");
  }
};

HostServer::HostServer(HostSettings settings) {
  registry::RegisterAllComponents();
  impl_ = std::make_unique<Impl>(std::move(settings));
  const int threads = std::max(1, impl_->settings.threads);
  impl_->http.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  impl_->http.set_keep_alive_max_count(1000);
  impl_->http.set_tcp_nodelay(true);  // small answers would otherwise wait for delayed ACKs
  impl_->http.set_payload_max_length(32u << 20);
  auto handler = [this](const httplib::Request& req, httplib::Response& res) {
    impl_->Handle(req, res);
  };
  impl_->http.set_error_handler(httplib::Server::HandlerWithResponse(
      [this](const httplib::Request& req, httplib::Response& res) {
        return impl_->ErrorPage(req, res);
      }));
  impl_->http.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
    impl_->LogUnhandled(req, res);
  });
  impl_->http.Get(".*", handler);
  impl_->http.Post(".*", handler);
  impl_->http.Put(".*", handler);
  impl_->http.Delete(".*", handler);
  impl_->http.Options(".*", handler);
  impl_->http.Patch(".*", handler);
}

HostServer::~HostServer() { Stop(); }

int HostServer::Bind(const std::string& host, int port) {
  if (port == 0) return impl_->http.bind_to_any_port(host.c_str());
  return impl_->http.bind_to_port(host.c_str(), port) ? port : -1;
}

bool HostServer::Serve() { return impl_->http.listen_after_bind(); }

void HostServer::Stop() {
  if (impl_) impl_->http.stop();
}

bool HostServer::IsRunning() const { return impl_->http.is_running(); }

SessionStore& HostServer::sessions() { return impl_->sessions; }

}  // namespace qv::host
