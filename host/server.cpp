// The request path of the host. Order of dispatch: a POST from another origin is refused, a
// folder address answers its default document, then the host's own pages (the front page, the
// administrator home, the logins), then the page classes of the registry (case-insensitive page
// paths), then plain host page files and static files of the document root; what nothing answers
// gets the outside page when it is one of the outside addresses, else 404. HTML under /admin/
// and /member/ gets the administrator's or the member's bar. A page run follows the host page contract: create the
// page object with the request's call context set, call the blocks (in the host page's order, or
// every listed block in ascending order inside a minimal frame), stop after the abort code or
// once the response is ended or redirected, release the object (its connections go back to the
// pool, its session is let go), send what the page buffered.
#include "host/server.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <unordered_map>

#include "frame/admin_access.h"
#include "frame/admin_cookie.h"
#include "frame/error_log.h"
#include "frame/page_object.h"
#include "frame/page_values.h"
#include "frame/paging.h"
#include "frame/pending_removals.h"
#include "frame/private_files.h"
#include "host/access_log.h"
#include "host/answers.h"
#include "host/host_page.h"
#include "host/http_objects.h"
#include "host/logins.h"
#include "host/own_pages.h"
#include "host/session_db.h"
#include "host/session_store.h"
#include "host/site_init.h"
#include "host/static_files.h"
#include "host/verify_code.h"
#include "labels/escape.h"
#include "platform/ado/ado.h"
#include "platform/vb/functions.h"
#include "platform/web/codec.h"
#include "platform/web/objects.h"
#include "registry/class_table.h"

namespace qv::host {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kDefaultBodyLimit = 2u << 20;
constexpr std::size_t kDefaultFormFields = 1000;
constexpr std::size_t kDefaultSessionCap = 100000;
constexpr int kDefaultConnectionsPerAddress = 256;
// The code of the help category pages, which the stand-in sub-category list asks as well.
constexpr std::string_view kHelpCategoryCode = "92";
constexpr int kDefaultPoolCap = 16;
// A static file smaller than this is answered from its bytes read, not sent with sendfile.
constexpr std::uint64_t kReadIntoTheBodyBelow = 8 * 1024;

// A whole positive number from the configuration, else `fallback`.
std::size_t Setting(const SiteConfig& config, const char* name, std::size_t fallback) {
  auto it = config.extra.find(name);
  if (it == config.extra.end() || it->second.empty() || it->second.size() > 15) return fallback;
  std::size_t value = 0;
  for (char c : it->second) {
    if (c < '0' || c > '9') return fallback;
    value = value * 10 + static_cast<std::size_t>(c - '0');
  }
  return value > 0 ? value : fallback;
}

// Removes the administrator cookie from every Cookie header of `req`.
void RemoveAdminCookie(HttpRequest& req) {
  for (auto& [name, value] : req.headers) {
    if (!web::EqualsIgnoreCase(name, "Cookie")) continue;
    std::string kept;
    std::size_t i = 0;
    while (i <= value.size()) {
      std::size_t j = value.find(';', i);
      if (j == std::string::npos) j = value.size();
      std::string item = value.substr(i, j - i);
      const std::size_t b = item.find_first_not_of(' ');
      item = b == std::string::npos ? "" : item.substr(b);
      if (!item.empty() && item.substr(0, item.find('=')) != frame::kAdminCookieName) {
        if (!kept.empty()) kept += "; ";
        kept += item;
      }
      i = j + 1;
    }
    value = kept;
  }
}

// The origin "scheme://host:port" of a URL or an Origin value, in lower case with the default
// port written out; "" when it has none.
std::string OriginOfUrl(std::string_view url) {
  const std::size_t colon = url.find("://");
  if (colon == std::string_view::npos) return "";
  const std::string scheme = vb::LCase(url.substr(0, colon));
  std::string_view rest = url.substr(colon + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (rest.empty() || rest.find('@') != std::string_view::npos) return "";
  std::string authority = vb::LCase(rest);
  const std::size_t bracket = authority.rfind(']');
  const std::size_t port_colon = authority.rfind(':');
  const bool has_port = port_colon != std::string::npos && (bracket == std::string::npos || port_colon > bracket);
  if (!has_port) authority += scheme == "https" ? ":443" : ":80";
  return scheme + "://" + authority;
}

// "\admin\about\index.asp" as a site path "/admin/about/index.asp".
std::string SitePath(std::string_view page_path) {
  std::string out(page_path);
  std::replace(out.begin(), out.end(), '\\', '/');
  if (out.empty() || out.front() != '/') out.insert(out.begin(), '/');
  return out;
}

}  // namespace

int HostWorkers(int chosen, int per_cpu, bool postgres, int connections) {
  if (chosen > 0) return chosen;
  const int workers = std::max(1, per_cpu);
  return postgres ? std::clamp(connections, 1, workers) : workers;
}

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

namespace {

std::mutex g_share_mu;
std::optional<fs::path> g_share_dir;

}  // namespace

fs::path ShareDir() {
  {
    std::lock_guard<std::mutex> lock(g_share_mu);
    if (g_share_dir) return *g_share_dir;
  }
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  if (ec) throw std::runtime_error("cannot tell where this program is installed: " + ec.message());
  return (program.parent_path().parent_path() / "share" / "quelvarin").lexically_normal();
}

void SetShareDir(fs::path dir) {
  std::lock_guard<std::mutex> lock(g_share_mu);
  g_share_dir = fs::absolute(dir).lexically_normal();
}

fs::path DefaultPagesDir() { return ShareDir() / "pages"; }
fs::path DefaultDbDir() { return ShareDir() / "db"; }

std::string SiteAddressFor(const std::string& listen) {
  std::string host_port = listen;
  if (host_port.rfind("0.0.0.0:", 0) == 0)
    host_port = "localhost" + host_port.substr(7);
  else if (host_port.rfind(':', 0) == 0)
    host_port = "localhost" + host_port;
  return "http://" + host_port;
}

std::string SiteAddressWarning(const std::string& stored, const std::string& listen) {
  std::string host;
  int port = 0;
  if (!ParseListen(listen, host, port)) return "";
  const std::string own = OriginOfUrl(SiteAddressFor(listen));
  const std::string theirs = OriginOfUrl(stored);
  bool same = theirs == own;
  if (!same && (host == "0.0.0.0" || host == "::" || host.empty()) && !theirs.empty()) {
    // Listening on every address: any name of this machine will do, as long as the port is it.
    same = theirs.ends_with(":" + std::to_string(port));
  }
  if (same) return "";
  return "warning: the site address in the settings is " + (stored.empty() ? "empty" : stored) +
         ", but this host listens on " + SiteAddressFor(listen) +
         "; the pages' home, logo and company links lead there. Change it on the settings page "
         "/admin/admin_setting.asp (or start serve with --listen at that address).";
}

struct HostServer::Impl {
  // The files whose rows a delete of an earlier run committed but which it did not get to
  // remove (the process stopped in between): removed before the first request is served.
  void FinishRemovalsOfAnEarlierRun() {
    try {
      auto conn = std::make_shared<ado::Connection>();
      conn->Open(settings.config.connstr);
      frame::FinishPendingRemovals(*conn, document_root);
      conn->Close();
    } catch (const vb::ScriptError& e) {
      std::cerr << "pending file removals not finished: " << e.description() << "\n";
    }
  }

  HostSettings settings;
  fs::path document_root;
  StaticRoot static_root{document_root};  // the document root, kept open for the static files
  SessionStore sessions;
  HostPageCache pages;
  AccessLog access;
  std::shared_ptr<web::MemoryApplication> application;
  std::size_t max_form_fields;
  std::unique_ptr<Logins> logins;
  std::string public_origin;  // PublicOrigin as OriginOfUrl writes it; "" when not set
  std::unique_ptr<HttpTransport> http;
  // The permission code of the advertisement pages, which their stand-in list asks as well.
  std::string ad_code;
  // True when a page class answers an address that does not end in ".asp": only then may a
  // static-looking address be a page's.
  bool page_paths_beyond_asp = false;
  // What every request of a page class shares, made once: the class's site path (its host page
  // file's) and its Server object, which holds the document root and the page's path and nothing
  // of a request (its members are const), so the workers share it.
  struct PageSetting {
    std::string site_path;
    std::shared_ptr<web::SiteServer> server;
  };
  std::unordered_map<const frame::PageClass*, PageSetting> page_settings;

  explicit Impl(HostSettings s)
      : settings(std::move(s)),
        document_root(SiteDocumentRoot(fs::absolute(settings.site).lexically_normal())),
        sessions(std::chrono::minutes(20), SessionStore::Clock::now,
                 Setting(settings.config, "MaxSessions", kDefaultSessionCap)),
        pages(settings.pages_dir),
        access(settings.access_log ? *settings.access_log : std::cout, settings.log_requests),
        application(MakeApplication(settings.config)),
        max_form_fields(Setting(settings.config, "MaxFormFields", kDefaultFormFields)) {
    CheckSiteLayout(settings.site);
    // The site's private folder, where the pages' private files (the collection database) lie.
    application->Set(frame::kPrivateFolderKey,
                     vb::Variant(SitePrivateDir(fs::absolute(settings.site).lexically_normal()).string()));
    // Connections per connection string: by default one per worker, at most 16, so that a few
    // processes on one PostgreSQL server stay well under its 100 connections.
    const int per_cpu = DefaultWorkers();
    ado::PoolLimits pool;
    pool.max_per_string =
        static_cast<int32_t>(Setting(settings.config, "DatabaseConnections",
                                     static_cast<std::size_t>(std::clamp(
                                         settings.threads > 0 ? settings.threads : per_cpu, 1, kDefaultPoolCap))));
    pool.idle_seconds = static_cast<int32_t>(Setting(settings.config, "DatabaseIdleSeconds", 60));
    ado::SetPoolLimits(pool);
    // On PostgreSQL the sessions live in the database: any process of the site answers any
    // request of a visitor.
    if (IsPostgresConnstr(settings.config.connstr)) {
      sessions.SetPersistence(std::make_shared<SessionDatabase>(settings.config.connstr, sessions.idle()));
    }
    frame::SetErrorLogLimit(Setting(settings.config, "ErrorLogLimit", frame::kDefaultErrorLogLimit));
    // A log that cannot be written (a full disk, a read-only folder) is told on the standard
    // error, at most once a minute, so that failures do not go unrecorded anywhere.
    frame::SetErrorLogFailureReport([](const std::string& message) { std::cerr << message << std::endl; });
    FinishRemovalsOfAnEarlierRun();
    // The host\'s own advertisement list asks the permission of the advertisement pages.
    if (const frame::PageClass* add = registry::FindByPagePath("/admin/ad/add.asp")) {
      const frame::AdminPageCheck* check = frame::FindAdminPageCheck(add->class_name());
      if (check) ad_code = std::string(check->code);
    }
    logins = std::make_unique<Logins>(settings.config, sessions);
    for (const frame::PageClass* cls : registry::AllPageClasses()) {
      if (!vb::EndsWithIgnoreCase(cls->page_path(), ".asp")) page_paths_beyond_asp = true;
      page_settings.emplace(cls, SettingOf(*cls));
    }

    TransportLimits limits;
    limits.workers = HostWorkers(settings.threads, per_cpu, IsPostgresConnstr(settings.config.connstr),
                                 static_cast<int>(pool.max_per_string));
    limits.max_body = Setting(settings.config, "RequestBodyLimit", kDefaultBodyLimit);
    limits.max_connections_per_address =
        static_cast<int>(Setting(settings.config, "MaxConnectionsPerAddress", kDefaultConnectionsPerAddress));
    // Both values were checked when the configuration was read (SiteConfig::Load).
    limits.trusted_proxies = ProxyList::Parse(settings.config.trusted_proxies);
    public_origin = OriginOfUrl(settings.config.public_origin);
    http = std::make_unique<HttpTransport>(
        limits, [this](const HttpRequest& req, HttpResponse& res) { Handle(req, res); },
        [this](int status, const HttpRequest& req, HttpResponse& res) { Refused(status, req, res); },
        [this](const HttpRequest& req, HttpResponse& res) { return QuickStatic(req, res); });
    // A warm PostgreSQL page reads all it shows from memory under the server's snapshot: the
    // transport reads that for the requests before their hand-over, so the page sends nothing.
    if (IsPostgresConnstr(settings.config.connstr)) http->TakeReadings(settings.config.connstr);
  }

  // Every answer carries these, in place of any the page set.
  // (As three Sets, in one pass over the answer's headers.)
  static void SafetyHeaders(HttpResponse& res) {
    static constexpr std::string_view kNames[] = {"X-Content-Type-Options", "X-Frame-Options", "Referrer-Policy"};
    static constexpr std::string_view kValues[] = {"nosniff", "SAMEORIGIN", "same-origin"};
    std::erase_if(res.headers, [](const auto& h) {
      for (std::string_view name : kNames) {
        if (vb::EqualsIgnoreCase(h.first, name)) return true;
      }
      return false;
    });
    res.headers.reserve(res.headers.size() + 3);
    for (std::size_t i = 0; i < 3; ++i) res.headers.emplace_back(std::string(kNames[i]), std::string(kValues[i]));
  }

  // ---- one request ----------------------------------------------------------------------------

  // A member deleted since its login is logged out at its next member page: its session keeps
  // no member, so the pages and the bar treat the visitor as one who has not logged in. (The
  // save pages test the member again in the transaction of their write.)
  void EndLoginOfAMissingMember(const HttpRequest& req) {
    if (!vb::StartsWithIgnoreCase(req.path, "/member/")) return;
    const std::string cookie = web::ParseCookieHeader(req.Header("Cookie")).Value(kSessionCookie);
    if (cookie.empty()) return;
    // A database that cannot answer (the session's row, the member's) leaves the login to the
    // pages.
    try {
      HostSession session(sessions, cookie);
      const vb::Variant id = session.Get("id");
      if (id.is_empty() || id.is_null() || id.Text().empty()) return;
      auto conn = std::make_shared<ado::Connection>();
      conn->Open(settings.config.connstr);
      const bool exists = !conn->Execute("select id from Qv_User where id=?", {id})->Eof();
      conn->Close();
      if (exists) return;
      frame::EndMemberLogin(session);
    } catch (const std::exception& e) {
      std::cerr << "member of " << req.path << " not checked: " << e.what() << "\n";
    }
  }

  void Handle(const HttpRequest& req, HttpResponse& res) {
    const auto start = std::chrono::steady_clock::now();
    // The login check, the page and the bar open their connections for this request alone.
    const ado::RequestScope request;
    if (req.reading) ado::TakeRequestReading(*req.reading);
    try {
      EndLoginOfAMissingMember(req);
      // The administrator cookie is confirmed once: the login check, the host's own pages and
      // the bar of this request agree.
      const Logins::AdminOfRequest admin = logins->AdminOf(req);
      if (admin.CookieLive()) {
        Dispatch(req, admin, res);
        AddBar(req, admin, res);
      } else {
        // A cookie of a revoked login: the pages see a visitor without one.
        HttpRequest without = req;
        RemoveAdminCookie(without);
        Dispatch(without, {}, res);
        AddBar(without, {}, res);
      }
    } catch (const std::exception& e) {
      Failed(req, e.what(), res);
    } catch (...) {
      Failed(req, "an exception that is not a std::exception", res);
    }
    SafetyHeaders(res);
    if (SeenOverHttps(req)) SecureCookies(res);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // The answer is made (a page may have stored its rows): a line that cannot be written does
    // not turn it into the transport's 500.
    AfterTheAnswer(req, "no access line",
                   [&] { access.Write(req.remote_addr, req.method, req.path, res.status, ms); });
  }

  // Runs `step`, a part of a request that comes after its page ran; a failure is told on the
  // standard error and passed over.
  static void AfterTheAnswer(const HttpRequest& req, const char* what, const std::function<void()>& step) {
    try {
      step();
    } catch (const std::exception& e) {
      std::cerr << what << " on " << req.path << ": " << e.what() << "\n";
    } catch (...) {
      std::cerr << what << " on " << req.path << "\n";
    }
  }

  // A static file answered on the connection's thread: a GET or HEAD that Dispatch would give to
  // ServeStatic, with nothing a login or a session changes in its answer (no address under
  // /admin/ or /member/, whose HTML gets a bar). False: Handle answers it on a worker.
  bool QuickStatic(const HttpRequest& req, HttpResponse& res) {
    if (req.method != "GET" && req.method != "HEAD") return false;
    const auto start = std::chrono::steady_clock::now();
    const std::string_view path = req.path;
    if (path.empty() || path.back() == '/' || vb::EndsWithIgnoreCase(path, ".asp") ||
        vb::StartsWithIgnoreCase(path, "/admin/") || vb::StartsWithIgnoreCase(path, "/member/") ||
        (page_paths_beyond_asp && registry::FindByPagePath(path))) {
      return false;
    }
    ServeStatic(req, res);
    SafetyHeaders(res);
    if (SeenOverHttps(req)) SecureCookies(res);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    access.Write(req.remote_addr, req.method, req.path, res.status, ms);
    return true;
  }

  // True when the visitor reaches the site over https: the public origin says so, or a trusted
  // proxy forwarded the scheme.
  bool SeenOverHttps(const HttpRequest& req) const {
    return public_origin.starts_with("https://") || req.forwarded_scheme == "https";
  }

  // Every cookie of `res` is sent over https only.
  static void SecureCookies(HttpResponse& res) {
    for (auto& [name, value] : res.headers) {
      if (!web::EqualsIgnoreCase(name, "Set-Cookie")) continue;
      bool secure = false;
      for (const std::string& attribute : vb::Split(value, ";")) {
        secure = secure || web::EqualsIgnoreCase(vb::Trim(attribute), "Secure");
      }
      if (!secure) value += "; Secure";
    }
  }

  // A request whose run failed: the fault is logged, the visitor gets the error page only.
  static void Failed(const HttpRequest& req, const std::string& what, HttpResponse& res) {
    std::cerr << "error serving " << req.path << " to " << req.remote_addr << ": " << what << "\n";
    res = HttpResponse();
    SendHtml(res, 500, MessagePage("500 Internal Server Error", "服务器内部错误，请稍后再试。"));
  }

  // The answer for a request the transport refused, or for one whose handler failed.
  void Refused(int status, const HttpRequest& req, HttpResponse& res) {
    const char* reason = status == 400   ? "Bad Request"
                         : status == 413 ? "Payload Too Large"
                         : status == 431 ? "Request Header Fields Too Large"
                         : status == 503 ? "Service Unavailable"
                         : status == 500 ? "Internal Server Error"
                                         : "Error";
    SendHtml(res, status, MessagePage(std::to_string(status) + " " + reason, "无法处理此请求。"));
    SafetyHeaders(res);
    access.Write(req.remote_addr.empty() ? "-" : req.remote_addr, req.method.empty() ? "-" : req.method,
                 req.path.empty() ? "-" : req.path, status, 0.0);
  }

  // True when a POST may be run: its Origin (or, without one, its Referer) is this site's own
  // origin: the public origin of the settings, else the origin the request addresses (with the
  // scheme and host a trusted proxy forwarded). A request with neither is not a browser's
  // cross-site request, and passes.
  bool FromOwnOrigin(const HttpRequest& req) const {
    std::string source;
    if (req.HasHeader("Origin"))
      source = req.Header("Origin");
    else if (req.HasHeader("Referer"))
      source = req.Header("Referer");
    else
      return true;
    std::string own = public_origin;
    if (own.empty()) {
      std::string host = !req.forwarded_host.empty() ? req.forwarded_host : req.Header("Host");
      if (host.empty()) host = req.local_addr + ":" + std::to_string(req.local_port);
      own = OriginOfUrl((req.forwarded_scheme.empty() ? "http" : req.forwarded_scheme) + "://" + host);
    }
    return !own.empty() && OriginOfUrl(source) == own;
  }

  // `admin`: what the request's administrator cookie says (Logins::AdminOf of `req`).
  void Dispatch(const HttpRequest& req, const Logins::AdminOfRequest& admin, HttpResponse& res) {
    const std::string& path = req.path;
    const auto is = [&](std::string_view lower) { return vb::EqualsIgnoreCase(path, lower); };
    const auto starts = [&](std::string_view lower) { return vb::StartsWithIgnoreCase(path, lower); };
    const auto ends = [&](std::string_view lower) { return vb::EndsWithIgnoreCase(path, lower); };
    const bool post = req.method == "POST";
    if (req.method != "GET" && req.method != "HEAD" && !post) {
      res.Set("Allow", "GET, HEAD, POST");
      return SendHtml(res, 405, MessagePage("405 Method Not Allowed", "不支持此请求方法。"));
    }
    if (post && !FromOwnOrigin(req)) return SendHtml(res, 403, AdminPermissionErrorPage());
    FormBody form;
    if (post) {
      form = FormBodyOf(req, max_form_fields);
      if (form.status == 413) {
        return SendHtml(res, 413, MessagePage("413 Payload Too Large", "提交的表单字段过多。"));
      }
      if (form.status != 0) {
        return SendHtml(res, form.status, MessagePage("400 Bad Request", "无法处理此请求。"));
      }
    }
    if (path.ends_with('/')) return FolderAddress(req, admin, res);
    if (is("/index.asp")) return FrontPageOf(res);
    if (is("/admin/index.asp")) {
      if (admin.Confirmed()) return logins->AdminLogin(req, admin.Confirmed(), "", res);
      return Redirect(res, "/admin/login.asp");
    }
    if (starts("/admin/") && ends("/login.asp")) {
      return logins->AdminLogin(req, admin.Confirmed(), form.text, res);
    }
    if (is("/admin/logout.asp")) return logins->AdminLogout(req, res);
    if (is("/login/logout.asp")) return logins->MemberLogout(req, res);
    if (starts("/admin/") && ends("/err.asp")) {
      return SendHtml(res, 403, AdminPermissionErrorPage());
    }
    if (ends("/login/login1.asp")) return logins->MemberLogin(req, form.text, res);
    if (ends("/login/chklogin.asp")) {
      return SendHtml(res, 200, ChkLoginPage(web::ParseQueryString(req.query).ItemText("login")));
    }
    if (is("/login/verifycode.asp")) return VerifyCodeImage(req, res);
    if (is("/admin/ad/list.asp")) return AdList(admin.Confirmed(), res);
    if (is("/admin/help/type.asp")) return HelpTypeList(req, admin.Confirmed(), res);
    if (const frame::PageClass* cls = registry::FindByPagePath(path)) {
      return RunPage(*cls, req, std::move(form.text), res);
    }
    if (!post && ends(".asp")) return ServePlainHostPage(path, res);
    if (post) return NotFound(path, res, true);
    ServeStatic(req, res);
  }

  // A host page file with no page class behind it (a member form) is served as it stands, as
  // long as it is plain HTML: a file that calls blocks or writes fields needs its class. A file
  // that cannot be read or parsed is a fault of the site: it throws (500, logged).
  void ServePlainHostPage(const std::string& path, HttpResponse& res) {
    std::string body;
    if (!PlainHostPage(path, body)) return NotFound(path, res);
    SendHtml(res, 200, body);
  }

  // The text of a plain host page file; false when there is none (or it is not plain).
  bool PlainHostPage(const std::string& path, std::string& body) {
    std::shared_ptr<const HostPageTemplate> tmpl = pages.Find(path);
    if (!tmpl) return false;
    for (const HostPagePiece& piece : tmpl->pieces()) {
      if (piece.kind != HostPagePiece::Kind::Text) return false;
      body += piece.text;
    }
    return true;
  }

  // ---- folder addresses, the front page, the bars ------------------------------------------

  // True when `path` answers: a page of the host, a page class, a host page file or a static
  // file that is served.
  bool HasDocument(const std::string& path) {
    const std::string lower = vb::LCase(path);
    if (lower == "/index.asp" || lower == "/admin/index.asp" || lower == "/member/index.asp") {
      return true;
    }
    if (registry::FindByPagePath(path) || pages.Find(path)) return true;
    auto file = ResolveStaticFile(static_root, path);
    return file && ServedContentTypeAt(path, *file);
  }

  // True when `path` (without its final "/") is a folder address that answers: the address
  // with the "/" has a default document.
  bool IsFolderWithoutSlash(const std::string& path) {
    if (path.empty() || path.ends_with('/')) return false;
    for (const char* name : kDefaultDocuments) {
      if (HasDocument(path + "/" + name)) return true;
    }
    return false;
  }

  // A folder address answers its default document, as a server-page site does; a folder
  // without one answers 404.
  void FolderAddress(const HttpRequest& req, const Logins::AdminOfRequest& admin, HttpResponse& res) {
    for (const char* name : kDefaultDocuments) {
      const std::string candidate = req.path + name;
      if (!HasDocument(candidate)) continue;
      HttpRequest inner = req;
      inner.path = candidate;
      return Dispatch(inner, admin, res);
    }
    NotFound(req.path, res, req.method == "POST");
  }

  // The site's front page, from the settings, the categories and the news sections.
  void FrontPageOf(HttpResponse& res) {
    FrontPageData data;
    auto conn = std::make_shared<ado::Connection>();
    conn->Open(settings.config.connstr);
    if (auto rs = conn->Execute("select WebName from Qv_web_config where id = 1"); rs && !rs->Eof()) {
      data.site_name = rs->Get(0).Text();
    }
    if (auto rs = conn->Execute("select css1 from Qv_pelk_Temp where id = 1"); rs && !rs->Eof()) {
      data.style = rs->Get(0).Text();
    }
    std::map<long long, std::vector<std::pair<long long, std::string>>> types, types2;
    for (auto rs = conn->Execute("select typeid, sortid, typename from Qv_Class_2 order by typeid");
         rs && !rs->Eof(); rs->MoveNext()) {
      types[rs->Get(1).as_long()].emplace_back(rs->Get(0).as_long(), rs->Get(2).Text());
    }
    for (auto rs = conn->Execute("select typeid_2, typeid, typename_2 from Qv_Class_3 order by typeid_2");
         rs && !rs->Eof(); rs->MoveNext()) {
      types2[rs->Get(1).as_long()].emplace_back(rs->Get(0).as_long(), rs->Get(2).Text());
    }
    for (auto rs = conn->Execute("select sortid, \"sort\" from Qv_Class_1 order by sortorder, sortid");
         rs && !rs->Eof(); rs->MoveNext()) {
      const long long sortid = rs->Get(0).as_long();
      data.categories.push_back({rs->Get(1).Text(), "", 1});
      for (const auto& [typeid_, type_name] : types[sortid]) {
        data.categories.push_back({type_name, "", 2});
        for (const auto& [typeid2, name2] : types2[typeid_]) {
          data.categories.push_back({name2,
                                     "/productshow/offerlist/offerlist.asp?sortid=" + std::to_string(sortid) +
                                         "&typeid=" + std::to_string(typeid_) +
                                         "&typeid2=" + std::to_string(typeid2),
                                     3});
        }
      }
    }
    for (auto rs = conn->Execute("select typeid, \"type\" from newstype order by typeid"); rs && !rs->Eof();
         rs->MoveNext()) {
      data.news_sections.push_back(
          {rs->Get(1).Text(), "/info/community/list.asp?typeid=" + std::to_string(rs->Get(0).as_long())});
    }
    conn->Close();
    SendHtml(res, 200, FrontPage(data));
  }

  // The administrator's bar on every HTML page under /admin/, the member's under /member/. The
  // page has run and may have stored its rows: a bar that cannot be made (the database went
  // away meanwhile) leaves the page's answer as it is, without a bar, rather than a 500.
  // `admin`: what the request's administrator cookie says, as the request's login check found it.
  void AddBar(const HttpRequest& req, const Logins::AdminOfRequest& admin, HttpResponse& res) {
    try {
      AddBarOrRaise(req, admin, res);
    } catch (const std::exception& e) {
      std::cerr << "no bar on " << req.path << ": " << e.what() << "\n";
    } catch (...) {
      std::cerr << "no bar on " << req.path << "\n";
    }
  }

  void AddBarOrRaise(const HttpRequest& req, const Logins::AdminOfRequest& admin, HttpResponse& res) {
    if (res.status != 200) return;
    const bool admin_page = vb::StartsWithIgnoreCase(req.path, "/admin/");
    if (!admin_page && !vb::StartsWithIgnoreCase(req.path, "/member/")) return;
    const auto type = std::find_if(res.headers.begin(), res.headers.end(),
                                   [](const auto& h) { return vb::EqualsIgnoreCase(h.first, "Content-Type"); });
    if (type == res.headers.end() || !vb::StartsWithIgnoreCase(type->second, "text/html")) return;
    if (res.file_body) {  // a static page: the bar goes into its bytes
      res.body = ReadFileBytes(*res.file_body->file, res.file_body->offset, res.file_body->length, req.path);
      res.file_body.reset();
    }
    if (admin_page) {
      const std::optional<frame::AdminCookie> confirmed = admin.Confirmed();
      res.body = WithBar(std::move(res.body), AdminBar(confirmed ? confirmed->name : std::string()));
    } else {
      HostSession session(sessions, web::ParseCookieHeader(req.Header("Cookie")).Value(kSessionCookie));
      const std::string user = session.Get("user").Text();
      session.Release();
      res.body = WithBar(std::move(res.body), MemberBar(user));
    }
  }

  // Nothing answers `path`: the host's page for an outside page, else the 404 page; both say
  // so when a form was `posted` there. A page class or file that comes to answer an outside
  // path wins over the outside page.
  static void NotFound(const std::string& path, HttpResponse& res, bool posted = false) {
    if (IsOutsidePath(vb::LCase(path))) return SendHtml(res, 404, OutsidePage(path, posted));
    SendHtml(res, 404, NotFoundPage(path, posted));
  }

  // A static file; a single byte range ("bytes=a-b", "bytes=a-", "bytes=-n") answers 206, a
  // request for several ranges gets the whole file, an unsatisfiable one 416.
  // A file carries its Last-Modified and a strong ETag (its size and modification time); a
  // request whose If-None-Match holds that tag, or (without If-None-Match) whose
  // If-Modified-Since is not before the file's time, is answered 304 without a body. A folder
  // address without its final "/" is redirected (301) to the one with it.
  void ServeStatic(const HttpRequest& req, HttpResponse& res) {
    auto file = OpenStaticFile(static_root, req.path);
    // A folder of the document root resolves to its index.html.
    const auto ends_with = [](std::string_view text, std::string_view end) {
      return text.size() >= end.size() && web::EqualsIgnoreCase(text.substr(text.size() - end.size()), end);
    };
    const bool folder_index = file && ends_with(file->path, "/index.html") && !ends_with(req.path, "index.html");
    if ((!file || folder_index) && IsFolderWithoutSlash(req.path)) return RedirectToFolder(req, res);
    if (!file) return NotFound(req.path, res);
    res.headers.reserve(res.headers.size() + 8);  // this answer's and the safety headers, without regrowing
    const std::uint64_t size = file->size;
    const std::time_t seconds = static_cast<std::time_t>(file->modified_ns / 1000000000);
    const ConditionalHeaders asked = ConditionalHeadersOf(req);
    std::string tag = EntityTag(*file);
    res.Set("Last-Modified", LastModifiedText(*file));
    // Told from the file's status: the client's copy is current, its bytes are not read.
    if (NotModified(asked, tag, seconds)) {
      res.Set("ETag", std::move(tag));
      res.status = 304;
      return;
    }
    res.Set("ETag", std::move(tag));
    res.Set("Accept-Ranges", "bytes");
    if (asked.range && !asked.range->empty()) {
      const ByteRange r = ParseByteRange(*asked.range, size);
      if (r.kind == ByteRange::Kind::Unsatisfiable) {
        res.Set("Content-Range", "bytes */" + std::to_string(size));
        return SendHtml(res, 416, MessagePage("416 Range Not Satisfiable", "无法处理此请求。"));
      }
      if (r.kind == ByteRange::Kind::One) {
        res.Set("Content-Range",
                "bytes " + std::to_string(r.first) + "-" + std::to_string(r.last) + "/" + std::to_string(size));
        return res.SetContent(206, ReadFileBytes(*file->file, r.first, r.last - r.first + 1, file->path),
                              std::move(file->type));
      }
    }
    // A small file is read into the body and goes out with the head in one write; a larger one
    // goes from its descriptor to the socket after the head (sendfile), which costs less from
    // about 8 KB on (the host's CPU time per answer, measured both ways). HEAD reads nothing.
    if (size < kReadIntoTheBodyBelow && req.method != "HEAD") {
      return res.SetContent(200, ReadFileBytes(*file->file, 0, size, file->path), std::move(file->type));
    }
    res.SetContent(200, std::string(), std::move(file->type));
    res.file_body = HttpResponse::FileBody{std::move(file->file), 0, size};
  }

  // The request's first If-None-Match, If-Modified-Since and Range headers (null: none), found in
  // one pass over its headers.
  struct ConditionalHeaders {
    const std::string* none_match = nullptr;
    const std::string* modified_since = nullptr;
    const std::string* range = nullptr;
  };
  static ConditionalHeaders ConditionalHeadersOf(const HttpRequest& req) {
    ConditionalHeaders found;
    for (const auto& [name, value] : req.headers) {
      const std::string** slot = vb::EqualsIgnoreCase(name, "If-None-Match")       ? &found.none_match
                                 : vb::EqualsIgnoreCase(name, "If-Modified-Since") ? &found.modified_since
                                 : vb::EqualsIgnoreCase(name, "Range")             ? &found.range
                                                                                   : nullptr;
      if (slot && !*slot) *slot = &value;
    }
    return found;
  }

  // True when the client's copy, named by If-None-Match (or, without it, If-Modified-Since), is
  // the file's current one.
  static bool NotModified(const ConditionalHeaders& asked, std::string_view tag, std::time_t modified) {
    if (asked.none_match) {
      const std::string& list = *asked.none_match;
      std::size_t i = 0;
      while (i < list.size()) {
        std::size_t j = list.find(',', i);
        if (j == std::string::npos) j = list.size();
        std::string_view item = std::string_view(list).substr(i, j - i);
        while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
        while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
        if (item.starts_with("W/")) item.remove_prefix(2);  // the weak comparison of RFC 9110
        if (item == "*" || item == tag) return true;
        i = j + 1;
      }
      return false;
    }
    if (!asked.modified_since) return false;
    const std::optional<std::time_t> since = web::ParseHttpDate(*asked.modified_since);
    return since && modified <= *since;
  }

  // The 301 from a folder address without its "/" to the one with it, the query kept.
  static void RedirectToFolder(const HttpRequest& req, HttpResponse& res) {
    std::string path = req.target.substr(0, req.target.find('?'));
    // "//host" would lead to another site.
    while (path.size() > 1 && path[1] == '/') path.erase(0, 1);
    if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');
    Redirect(res, path + "/" + (req.query.empty() ? "" : "?" + req.query), 301);
  }

  // ---- the session of a request -----------------------------------------------------------

  std::shared_ptr<HostSession> SessionOf(const HttpRequest& req) {
    auto cookies = web::ParseCookieHeader(req.Header("Cookie"));
    return std::make_shared<HostSession>(sessions, cookies.Value(kSessionCookie));
  }

  static void FinishSession(HostSession& session, HttpResponse& res) {
    if (session.created()) res.Add("Set-Cookie", SessionCookieHeader(session.id()));
    session.Release();
  }

  // ---- page classes -------------------------------------------------------------------------

  PageSetting SettingOf(const frame::PageClass& cls) const {
    return {SitePath(cls.page_path()), std::make_shared<web::SiteServer>(document_root, cls.page_path())};
  }

  void RunPage(const frame::PageClass& cls, const HttpRequest& req, std::string form, HttpResponse& res) {
    const PageSetting& setting = page_settings.at(&cls);  // every registered class, made at start
    auto tmpl = pages.Find(setting.site_path);            // a broken host page file throws: 500
    web::RequestParts parts = RequestPartsReadLater(req, std::move(form));
    // The cookies are read once: the session's is taken from them, and the page's request holds them.
    parts.cookies = web::ParseCookieHeader(parts.cookie_header);
    auto session = std::make_shared<HostSession>(sessions, parts.cookies->Value(kSessionCookie));
    auto request = std::make_shared<web::MemoryRequest>(std::move(parts));
    auto response = std::make_shared<web::BufferedResponse>();
    const std::shared_ptr<web::SiteServer>& server = setting.server;
    res.headers.reserve(8);  // the page's, the session's and the safety headers, without regrowing
    try {
      frame::ScopedCallContext context({application, server, session, request, response});
      frame::PageObjectRef page = frame::CreatePageObject(cls);
      if (tmpl) {
        PlayTemplate(*tmpl, *page, *response);
      } else {
        PlayAllBlocks(cls, *page, *response);
      }
    } catch (...) {
      frame::ReleaseCurrentPageObject();
      session->Release();
      KeepServerVariables(*request, request.use_count());
      throw;
    }
    // The page's work is done: its object goes now, with the connections and the session it
    // holds, so that no idle worker keeps them. The page may have stored its rows: a failure of
    // this clean-up (a connection the server cut, a session that cannot be stored) is told on
    // the standard error, and the page's answer goes out.
    AfterTheAnswer(req, "page object not released", [] { frame::ReleaseCurrentPageObject(); });
    KeepServerVariables(*request, request.use_count());
    // The page's headers are made for this answer alone: they go into it as they are, not copied.
    std::string content_type = kHtmlType;
    for (auto& [name, value] : response->OutgoingHeaders(std::chrono::system_clock::now())) {
      if (web::EqualsIgnoreCase(name, "Content-Type"))
        content_type = std::move(value);
      else
        res.Add(std::move(name), std::move(value));
    }
    std::string body = response->TakeBody();
    AfterTheAnswer(req, "session not stored", [&] { FinishSession(*session, res); });
    res.SetContent(response->StatusCode(), std::move(body), content_type);
  }

  // The page's request object reads its server variables from the host's request, which goes
  // with this request: one that something still holds (`holders` beside the host's own) takes
  // them now.
  static void KeepServerVariables(const web::MemoryRequest& request, long holders) {
    if (holders > 1) request.TakeServerVariablesNow();
  }

  // Runs block `n`; false when the page must stop (abort code, response ended or redirected).
  // Once a block has run, the page may have stored its rows: from then on a failure of any kind
  // in a block or a field is told on the standard error and the page goes on, as after a script
  // error, so that the visitor gets the page's answer and not a 500.
  static bool RunBlock(frame::PageObject& page, int n, const web::BufferedResponse& response) {
    if (!page.HasBlock(n)) return !response.IsEnded();
    try {
      page.RunBlock(n);
    } catch (const vb::ScriptError& e) {
      if (frame::IsAbort(e)) return false;
      std::cerr << page.page_path() << ": Velmarto" << n << ": " << e.description() << "\n";
    } catch (const std::exception& e) {
      std::cerr << page.page_path() << ": Velmarto" << n << ": " << e.what() << "\n";
    }
    return !response.IsEnded();
  }

  static void PlayTemplate(const HostPageTemplate& tmpl, frame::PageObject& page,
                           web::BufferedResponse& response) {
    // A page of text and fields is written into room for its text and as much again for what
    // its fields and blocks add; a page of blocks alone makes its own (it may write its whole
    // text at once).
    if (tmpl.text_size() > 0) response.Reserve(2 * tmpl.text_size());
    for (const auto& piece : tmpl.pieces()) {
      if (response.IsEnded()) return;
      switch (piece.kind) {
        case HostPagePiece::Kind::Text: response.WriteText(piece.text); break;
        case HostPagePiece::Kind::Block:
          if (!RunBlock(page, piece.block, response)) return;
          break;
        case HostPagePiece::Kind::Field:
          try {
            // A field that holds text is written from the copy read, without a second one.
            const vb::Variant value = page.GetProperty(piece.text);
            if (value.is_object())
              response.Write(value.Value());
            else
              response.Write(value);
          } catch (const vb::ScriptError& e) {
            std::cerr << page.page_path() << ": field " << piece.text << ": " << e.description() << "\n";
          } catch (const std::exception& e) {
            std::cerr << page.page_path() << ": field " << piece.text << ": " << e.what() << "\n";
          }
          break;
      }
    }
  }

  static void PlayAllBlocks(const frame::PageClass& cls, frame::PageObject& page,
                            web::BufferedResponse& response) {
    response.WriteText(MinimalFrameHead(cls.page_path()));
    for (const auto& block : cls.blocks()) {
      if (!RunBlock(page, block.number, response)) return;
    }
    response.WriteText(MinimalFrameTail());
  }

  // ---- the stand-in advertisement list ----------------------------------------------------

  // True when the confirmed permission list holds `code` as one of its whole codes.
  static bool Holds(const frame::AdminCookie& admin, std::string_view code) {
    for (const std::string& held : vb::Split(admin.list, std::string(frame::kAdminCodeSeparator))) {
      if (held == code) return true;
    }
    return false;
  }

  // The stand-in advertisement list, for a logged-in administrator (`admin`, the request's
  // confirmed one) who may keep the advertisements; one who may not is sent to the error page as
  // the advertisement pages send him.
  void AdList(const std::optional<frame::AdminCookie>& admin, HttpResponse& res) {
    if (!admin) return Redirect(res, "/admin/login.asp");
    if (!ad_code.empty() && !Holds(*admin, ad_code)) return Redirect(res, "../err.asp");
    auto conn = std::make_shared<ado::Connection>();
    conn->Open(settings.config.connstr);
    std::vector<AdListEntry> ads;
    for (auto rs = conn->Execute("select id, ADID, Name from Qv_ad order by ADID"); rs && !rs->Eof();
         rs->MoveNext()) {
      ads.push_back({rs->Get(0).Text(), rs->Get(1).Text(), rs->Get(2).Text()});
    }
    conn->Close();
    SendHtml(res, 200, AdListPage(ads));
  }

  // ---- the stand-in help sub-category list ----------------------------------------------

  // The sub-categories of the category "sortid", for an administrator (`admin`, the request's
  // confirmed one) who may keep the help categories (the code of the category pages).
  void HelpTypeList(const HttpRequest& req, const std::optional<frame::AdminCookie>& admin, HttpResponse& res) {
    if (!admin) return Redirect(res, "/admin/login.asp");
    if (!Holds(*admin, kHelpCategoryCode)) return SendHtml(res, 403, AdminPermissionErrorPage());
    const std::optional<int32_t> sortid = frame::WholeLong(web::ParseQueryString(req.query).ItemText("sortid"));
    if (!sortid) return Redirect(res, std::string(frame::kMalformedParameterRedirect));
    auto conn = std::make_shared<ado::Connection>();
    conn->Open(settings.config.connstr);
    std::string category;
    if (auto rs = conn->Execute("select [sort] from help_sort where sortid=?", {vb::Variant(*sortid)});
        rs && !rs->Eof()) {
      category = labels::DisplayEscape(rs->Get(0).Text());
    }
    std::vector<HelpTypeEntry> types;
    for (auto rs = conn->Execute("select typeid, typename from help_type where sortid=? order by typeid",
                                 {vb::Variant(*sortid)});
         rs && !rs->Eof(); rs->MoveNext()) {
      types.push_back({rs->Get(0).Text(), labels::DisplayEscape(rs->Get(1).Text())});
    }
    conn->Close();
    SendHtml(res, 200, HelpTypeListPage(std::to_string(*sortid), category, types));
  }

  // ---- the verification-code picture ------------------------------------------------------

  void VerifyCodeImage(const HttpRequest& req, HttpResponse& res) {
    const int code = NewVerifyCode();
    auto session = SessionOf(req);
    session->Set("SafeCode", vb::Variant(static_cast<int32_t>(code)));
    FinishSession(*session, res);
    res.Set("Cache-Control", "no-cache, no-store");
    res.SetContent(200, RenderVerifyCodeBmp(code), "image/bmp");
  }
};

HostServer::HostServer(HostSettings settings) {
  registry::RegisterAllComponents();
  impl_ = std::make_unique<Impl>(std::move(settings));
}

HostServer::~HostServer() { Stop(); }

int HostServer::Bind(const std::string& host, int port, std::string* error) {
  return impl_->http->Bind(host, port, error);
}

bool HostServer::Serve() { return impl_->http->Serve(); }

void HostServer::Stop() {
  if (impl_) impl_->http->Stop();
}

bool HostServer::IsRunning() const { return impl_->http->IsRunning(); }

void HostServer::LookAgain() { impl_->pages.LookAgain(); }

SessionStore& HostServer::sessions() { return impl_->sessions; }

}  // namespace qv::host
