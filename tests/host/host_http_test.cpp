// The host end to end: a site made by init, served on 127.0.0.1 on a free port by a server
// started in the test, and asked over real HTTP. Covers the logins, the administrator pages
// behind the cookie, the host page contract (block order, abort, end, redirect), static files
// and the files that are never served, and the session cookie.
#include <gtest/gtest.h>
#include <httplib.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "frame/admin_access.h"
#include "frame/admin_cookie.h"
#include "frame/error_log.h"
#include "frame/page_object.h"
#include "frame/pending_removals.h"
#include "frame/save_failure.h"
#include "host/accounts.h"
#include "host/admin_home.h"
#include "host/crypto.h"
#include "host/http_objects.h"
#include "host/http_transport.h"
#include "host/logins.h"
#include "host/server.h"
#include "host/session_store.h"
#include "host/site_init.h"
#include "platform/ado/ado.h"
#include "platform/ado/connstr.h"
#include "platform/ado/driver.h"
#include "platform/ado/testing.h"
#include "platform/vb/clock.h"
#include "platform/vb/functions.h"
#include "platform/web/codec.h"
#include "platform/web/web.h"
#include "registry/class_table.h"
#include "tests/support/forked_writer.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using namespace qv::host;
using qv::ado::testing::Engine;

namespace {

// ---- A page class of the test, to pin the host page contract ---------------------------------

void Write(std::string_view text) { qv::frame::Response().Write(qv::vb::Variant(text)); }

struct FailingValue : qv::vb::Object {
  std::string TypeName() const override { return "FailingValue"; }
  bool HasDefaultValue() const override { return true; }
  qv::vb::Variant DefaultValue() const override { throw std::runtime_error("a fault outside the script errors"); }
};

const qv::frame::PageClass& ContractClass() {
  static const qv::frame::PageClass cls(qv::frame::PageClassSpec{
      .class_name = "Class99001",
      .page_path = "\\hosttest\\contract.asp",
      .fields = {"note"},
      .blocks = {
          {1, [](qv::frame::PageObject& p) {
             Write("[1]");
             p.field("note") = qv::vb::Variant("n<1>");
             // A field whose value fails outside the script errors when the host page writes it.
             if (qv::frame::Request().QueryString().ItemText("stop") == "throw") {
               p.field("note") = qv::vb::Variant(std::make_shared<FailingValue>());
             }
           }},
          {2, [](qv::frame::PageObject&) { throw qv::vb::ScriptError(qv::vb::err::kTypeMismatch); }},
          {4, [](qv::frame::PageObject&) {
             const std::string stop = qv::frame::Request().QueryString().ItemText("stop");
             Write("[4]");
             if (stop == "end") {
               qv::frame::Response().End();
               qv::frame::RaiseAbort();
             }
             if (stop == "redirect") {
               qv::frame::Response().Redirect("elsewhere.asp");
               qv::frame::RaiseAbort();
             }
             if (stop == "quiet") qv::frame::Response().End();  // ended without the abort code
           }},
          {5, [](qv::frame::PageObject&) {
             auto& s = qv::frame::Session();
             qv::vb::Variant n = s.Get("count");
             s.Set("count", qv::vb::Variant(static_cast<int32_t>(n.is_empty() ? 1 : n.as_long() + 1)));
             Write("[5:" + s.Get("count").Text() + "]");
           }},
          {7, [](qv::frame::PageObject&) {
             Write("[7]");
             if (qv::frame::Request().QueryString().ItemText("show") == "address") {
               const auto& vars = qv::frame::Request().ServerVariables();
               Write("<" + vars.ItemText("REMOTE_ADDR") + "|" + vars.ItemText("REMOTE_HOST") + ">");
             }
             if (qv::frame::Request().QueryString().ItemText("show") == "framed") {
               qv::frame::Response().AddHeader("x-frame-options", "DENY");
               qv::frame::Response().AddHeader("X-Page", "kept");
             }
             if (qv::frame::Request().QueryString().ItemText("show") == "typed") {
               qv::frame::Response().AddHeader("Content-Type", "text/plain");
               qv::frame::Response().AddHeader("X-Page", "typed");
               qv::frame::Response().AddHeader("content-type", "text/xml; charset=utf-8");
             }
           }},
      }});
  return cls;
}
QV_PAGE_CLASS(ContractClass());

// ---- The site and the server -----------------------------------------------------------------

constexpr const char* kAdminPassword = "Adm1n-pass";
constexpr const char* kMemberPassword = "memb3r-pass";

using qv::testing::TempDir;

fs::path SourceDir() {
  const char* s = std::getenv("QV_SOURCE_DIR");
  return s ? fs::path(s) : fs::path(QV_HOST_TEST_SOURCE_DIR);
}

void WriteFile(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// A demo site made by init and served by a HostServer on a free port of 127.0.0.1.
class Site {
 public:
  // `access_log`: where the access lines go (none when null); `settings`: extra lines of the
  // configuration file, written before the server reads it.
  explicit Site(Engine engine, std::ostream* access_log = nullptr,
                const std::map<std::string, std::string>& settings = {}) {
    fs::create_directories(dir_.path() / "log");
    qv::frame::SetErrorLogFolder(dir_.path() / "log");
    if (engine == Engine::PostgreSQL) pg_ = std::make_unique<qv::ado::testing::TestDatabase>(engine);
    InitOptions opt;
    opt.site = dir_.path() / "site";
    opt.db_dir = SourceDir() / "db";
    opt.admin_password = kAdminPassword;
    opt.member_password = kMemberPassword;
    opt.admin_permissions = AllAdminPermissionCodes();
    if (pg_) opt.connstr = pg_->connstr();
    init_ = InitSite(opt);

    // The host pages of the source tree, plus one for the contract page of this test.
    fs::copy(SourceDir() / "host" / "pages", dir_.path() / "pages", fs::copy_options::recursive);
    WriteFile(dir_.path() / "pages" / "hosttest" / "Contract.asp",
              "<p><% Velmarto1 %>|<%= note %>|<% Velmarto4 %>|<% Velmarto3 %>|<% Velmarto7 %></p>");

    settings_.site = opt.site;
    settings_.config = SiteConfig::Load(SiteConfig::PathIn(opt.site));
    // The settings as the host holds them after loading its file (values it would refuse in the
    // file included, so that what the pages do with them can be tested too).
    for (const auto& [k, v] : settings) {
      if (k == "PublicOrigin")
        settings_.config.public_origin = v;
      else if (k == "TrustedProxies")
        settings_.config.trusted_proxies = v;
      else
        settings_.config.extra[k] = v;
    }
    settings_.pages_dir = dir_.path() / "pages";
    settings_.threads = 8;
    settings_.access_log = access_log;
    settings_.log_requests = access_log != nullptr;
    Start();
  }
  ~Site() {
    Stop();
    qv::frame::SetErrorLogFolder(std::nullopt);
  }

  // Stops the server and starts a new one on the same site (on another port), as a new process
  // of the host would start.
  void Restart() {
    Stop();
    Start();
  }

  int port() const { return port_; }
  const InitResult& init() const { return init_; }
  fs::path root() const { return dir_.path() / "site"; }
  fs::path docroot() const { return SiteDocumentRoot(root()); }
  fs::path pages() const { return dir_.path() / "pages"; }
  fs::path log() const { return dir_.path() / "log" / "PageErrorLog.Log"; }
  SessionStore& sessions() { return server_->sessions(); }
  // A new connection to the site's database.
  std::shared_ptr<qv::ado::Connection> Db() const {
    auto conn = std::make_shared<qv::ado::Connection>();
    conn->Open(settings_.config.connstr);
    return conn;
  }

  // A client that sends paths exactly as given (no encoding, no normalising).
  httplib::Client Client() const {
    httplib::Client c("127.0.0.1", port_);
    c.set_url_encode(false);
    c.set_read_timeout(30, 0);
    return c;
  }

  // Logs the administrator in; returns the Cookie header value "Velmarto=...".
  std::string AdminCookie() const {
    auto c = Client();
    auto r = c.Post("/admin/login.asp", std::string("username=admin&password=") + kAdminPassword,
                    "application/x-www-form-urlencoded");
    if (!r || r->status != 302) return "";
    std::string set = r->get_header_value("Set-Cookie");
    return set.substr(0, set.find(';'));
  }

 private:
  void Start() {
    server_ = std::make_unique<HostServer>(settings_);
    port_ = server_->Bind("127.0.0.1", 0);
    thread_ = std::thread([this] { server_->Serve(); });
    for (int i = 0; i < 500 && !server_->IsRunning(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  void Stop() {
    server_->Stop();
    thread_.join();
    server_.reset();
  }

  TempDir dir_;
  std::unique_ptr<qv::ado::testing::TestDatabase> pg_;
  InitResult init_;
  HostSettings settings_;
  std::unique_ptr<HostServer> server_;
  int port_ = -1;
  std::thread thread_;
};

// One whole answer read from the connection `fd`: its head and Content-Length bytes of body, or
// what came before the connection ended (or its receive timeout passed).
std::string ReadWholeAnswer(int fd) {
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) {
    out.append(buf, static_cast<size_t>(n));
    const auto head_end = out.find("\r\n\r\n");
    if (head_end == std::string::npos) continue;
    const auto cl = out.find("Content-Length: ");
    const size_t body = cl < head_end ? std::stoul(out.substr(cl + 16)) : 0;
    if (out.size() >= head_end + 4 + body) break;
  }
  return out;
}

// Sends `request` as it stands on a fresh connection and returns all that comes back.
std::string RawExchange(int port, const std::string& request) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return "";
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string out;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      ::send(fd, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size())) {
    // One whole answer, not up to the close: the server may keep the connection open for a next
    // request.
    out = ReadWholeAnswer(fd);
  }
  ::close(fd);
  return out;
}

httplib::Headers CookieHeader(const std::string& cookie) { return {{"Cookie", cookie}}; }

// A connection to the site that has sent `text` and nothing more (-1 when it could not connect).
int OpenAndSend(int port, const std::string& text) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::send(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The status code of a raw answer ("HTTP/1.1 404 ..." is 404), 0 when there is none.
int StatusOf(const std::string& answer) {
  return answer.rfind("HTTP/1.", 0) == 0 && answer.size() >= 12 ? std::atoi(answer.c_str() + 9) : 0;
}

// The body of a raw answer.
std::string BodyOf(const std::string& answer) {
  const auto at = answer.find("\r\n\r\n");
  return at == std::string::npos ? "" : answer.substr(at + 4);
}

// The session cookie "QVSESSIONID=..." a response set, "" when it set none.
std::string SessionCookieOf(const httplib::Result& r) {
  if (!r) return "";
  for (const auto& [name, value] : r->headers) {
    if (name == "Set-Cookie" && value.rfind(std::string(kSessionCookie) + "=", 0) == 0) {
      return value.substr(0, value.find(';'));
    }
  }
  return "";
}

const std::string kUpLoginScript = "<script language='javascript'>this.location.href='../login.asp';</SCRIPT>";

class HostHttp : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override {
    QV_REQUIRE_ENGINE(GetParam());
    site_ = std::make_unique<Site>(GetParam());
    ASSERT_GT(site_->port(), 0);
  }
  std::unique_ptr<Site> site_;
};

}  // namespace

// ---- Administrator login and the pages behind it ---------------------------------------------

TEST_P(HostHttp, AdminLoginIssuesAStrictHttpOnlyCookie) {
  auto c = site_->Client();
  auto form = c.Get("/admin/login.asp");
  ASSERT_TRUE(form);
  EXPECT_EQ(form->status, 200);
  EXPECT_NE(form->body.find("name=\"username\""), std::string::npos);
  EXPECT_NE(form->body.find("name=\"password\""), std::string::npos);

  struct Case {
    std::string body;
    bool ok;
  } cases[] = {
      {std::string("username=admin&password=") + kAdminPassword, true},
      {"username=admin&password=wrong", false},
      {"username=Admin&password=" + std::string(kAdminPassword), false},  // names are exact
      {"username=nobody&password=" + std::string(kAdminPassword), false},
      {"username=admin&password=", false},
      {"username=admin", false},
      {"password=%ZZ", false},  // a malformed body is no login
  };
  for (const auto& k : cases) {
    auto r = c.Post("/admin/login.asp", k.body, "application/x-www-form-urlencoded");
    ASSERT_TRUE(r) << k.body;
    if (k.ok) {
      EXPECT_EQ(r->status, 302) << k.body;
      std::string set = r->get_header_value("Set-Cookie");
      EXPECT_EQ(set.rfind("Velmarto=", 0), 0u) << set;
      EXPECT_NE(set.find("HttpOnly"), std::string::npos) << set;
      EXPECT_NE(set.find("SameSite=Strict"), std::string::npos) << set;
      EXPECT_NE(set.find("Path=/"), std::string::npos) << set;
    } else {
      EXPECT_EQ(r->status, 200) << k.body;
      EXPECT_FALSE(r->has_header("Set-Cookie")) << k.body;
      EXPECT_NE(r->body.find("用户名或密码错误"), std::string::npos) << k.body;
    }
  }
}

TEST_P(HostHttp, AdminHomeAndLogout) {
  std::string cookie = site_->AdminCookie();
  ASSERT_FALSE(cookie.empty());
  auto c = site_->Client();
  // The other login targets the pages use lead to the same page.
  for (const char* path : {"/admin/login.asp", "/admin/makehtml/login.asp", "/ADMIN/Login.asp"}) {
    auto home = c.Get(path, CookieHeader(cookie));
    ASSERT_TRUE(home) << path;
    EXPECT_EQ(home->status, 200) << path;
    EXPECT_NE(home->body.find("/admin/logout.asp"), std::string::npos) << path;
  }
  // Lists with views are linked on their views; a list whose view 0 is a real view has no
  // link without one (it would only answer with the malformed-request alert).
  auto home = c.Get("/admin/login.asp", CookieHeader(cookie));
  ASSERT_TRUE(home);
  if (qv::registry::FindByProgId("Quelvarin.Class198")) {
    EXPECT_NE(home->body.find("/admin/mysj/admin_Check.asp?action=0\""), std::string::npos);
    EXPECT_EQ(home->body.find("/admin/mysj/admin_Check.asp\""), std::string::npos);
  }
  if (qv::registry::FindByProgId("Quelvarin.Class10")) {
    EXPECT_NE(home->body.find("/admin/about/index.asp\""), std::string::npos);
    EXPECT_NE(home->body.find("/admin/about/index.asp?action=1\""), std::string::npos);
  }
  auto out = c.Get("/admin/logout.asp", CookieHeader(cookie));
  ASSERT_TRUE(out);
  EXPECT_EQ(out->status, 302);
  EXPECT_NE(out->get_header_value("Set-Cookie").find("Max-Age=0"), std::string::npos);
}

// The host's login page and the frame read the cookie lifetime setting alike: a value that is not
// a positive number leaves the default, so a fresh cookie counts on both.
TEST_P(HostHttp, CookieLifetimeSettingReadAlikeByLoginPageAndPages) {
  for (const char* lifetime : {"0", "-5", "abc", "12abc"}) {
    Site site(GetParam(), nullptr, {{"AdminCookieLifetime", lifetime}});
    const std::string cookie = site.AdminCookie();
    ASSERT_FALSE(cookie.empty()) << lifetime;
    auto c = site.Client();
    auto home = c.Get("/admin/login.asp", CookieHeader(cookie));
    ASSERT_TRUE(home) << lifetime;
    EXPECT_NE(home->body.find("/admin/logout.asp"), std::string::npos) << lifetime;
    if (qv::registry::FindByProgId("Quelvarin.Class10")) {
      auto list = c.Get("/admin/about/index.asp", CookieHeader(cookie));
      ASSERT_TRUE(list) << lifetime;
      EXPECT_EQ(list->body.find(kUpLoginScript), std::string::npos) << lifetime;
    }
  }
}

TEST_P(HostHttp, SettingsPageAfterAdminLogin) {
  std::string cookie = site_->AdminCookie();
  ASSERT_FALSE(cookie.empty());
  ASSERT_TRUE(qv::registry::FindByPagePath("/admin/admin_setting.asp"));
  auto c = site_->Client();
  auto r = c.Get("/admin/admin_setting.asp", CookieHeader(cookie));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(r->body.find("login.asp"), std::string::npos) << r->body.substr(0, 400);
  EXPECT_NE(r->body.find("网站基本设置"), std::string::npos);  // the host page's title
  // Without the cookie the same page answers with its login script.
  auto refused = c.Get("/admin/admin_setting.asp");
  ASSERT_TRUE(refused);
  EXPECT_NE(refused->body.find("this.location.href='login.asp';</SCRIPT>"), std::string::npos);
}

TEST_P(HostHttp, AboutListRefusesMissingAndForgedCookies) {
  ASSERT_TRUE(qv::registry::FindByPagePath("/admin/about/index.asp"));
  std::string cookie = site_->AdminCookie();
  ASSERT_FALSE(cookie.empty());
  // A forged cookie: the real one with its permission list changed, and one signed with a key
  // that is not the site's.
  const std::string value = cookie.substr(std::string("Velmarto=").size());
  std::string changed = cookie;
  auto list_at = changed.find("masterflag=");
  ASSERT_NE(list_at, std::string::npos);
  changed.insert(list_at + std::string("masterflag=").size(), "99%2C");
  auto other_key = qv::frame::IssueAdminCookie("not-the-site-key", "admin", "03,04,05", qv::frame::IssueTimeNow());
  struct Case {
    const char* what;
    std::string cookie;
    bool refused;
  } cases[] = {
      {"no cookie", "", true},
      {"changed permission list", changed, true},
      {"signed with another key", "Velmarto=" + other_key.CookieValue(), true},
      {"name only", "Velmarto=Velmartomaster=admin", true},
      {"issued by the site", cookie, false},
  };
  auto c = site_->Client();
  for (const auto& k : cases) {
    auto r = k.cookie.empty() ? c.Get("/admin/about/index.asp")
                              : c.Get("/admin/about/index.asp", CookieHeader(k.cookie));
    ASSERT_TRUE(r) << k.what;
    EXPECT_EQ(r->status, 200) << k.what;
    const bool has_script = r->body.find(kUpLoginScript) != std::string::npos;
    EXPECT_EQ(has_script, k.refused) << k.what;
    if (k.refused) {
      // Nothing after the login script: the host ran no further block and wrote no more HTML.
      EXPECT_EQ(r->body.size() - r->body.find(kUpLoginScript), kUpLoginScript.size()) << k.what;
    }
  }
  // Page paths are found without regard to case.
  auto upper = c.Get("/ADMIN/About/INDEX.ASP");
  ASSERT_TRUE(upper);
  EXPECT_NE(upper->body.find(kUpLoginScript), std::string::npos);
}

// ---- The advertisement pages ------------------------------------------------------------------

namespace {

// Sends one add of each name in `names`, all at the same moment, and returns the answers' bodies.
std::vector<std::string> ConcurrentAdds(const Site& site, const std::string& cookie,
                                        const std::vector<std::string>& names) {
  std::vector<std::string> bodies(names.size());
  std::vector<std::thread> senders;
  for (size_t i = 0; i < names.size(); ++i) {
    senders.emplace_back([&, i] {
      auto c = site.Client();
      const std::string body = "Name=" + names[i] +
                               "&ADType=1&ADSrc=%2Fa.gif&ADHeight=60&ADWidth=468&ADLink=&ADAlt=&ADStopViews=0"
                               "&ADStopHits=0&ADStopDate=2030-1-1&ADNote=&AddAD=1";
      auto r = c.Post("/admin/ad/add.asp", CookieHeader(cookie), body, "application/x-www-form-urlencoded");
      bodies[i] = r ? r->body : "(no answer)";
    });
  }
  for (auto& s : senders) s.join();
  return bodies;
}

// The stored advertisements as (number, name).
std::vector<std::pair<int, std::string>> StoredAds(const Site& site) {
  SiteConfig config = SiteConfig::Load(SiteConfig::PathIn(site.root()));
  auto conn = std::make_shared<qv::ado::Connection>();
  conn->Open(config.connstr);
  std::vector<std::pair<int, std::string>> out;
  for (auto rs = conn->Execute("select ADID, Name from Qv_ad order by ADID"); rs && !rs->Eof(); rs->MoveNext()) {
    out.emplace_back(std::stoi(rs->Get(0).Text()), rs->Get(1).Text());
  }
  conn->Close();
  return out;
}

constexpr std::string_view kAdAdded = "alert('添加广告成功！');";
constexpr std::string_view kAdNameInUse = "广告ID重复,请使用其他ID !";

}  // namespace

// Fifty adds sent at the same moment are all stored, each with a number of its own; the host's
// stand-in list shows them with links to their edit, call-code and preview pages.
TEST_P(HostHttp, ConcurrentAdsAreStoredWithDistinctNumbers) {
  ASSERT_TRUE(qv::registry::FindByPagePath("/admin/ad/add.asp"));
  const std::string cookie = site_->AdminCookie();
  ASSERT_FALSE(cookie.empty());
  constexpr int kSenders = 50;
  std::vector<std::string> names;
  for (int t = 0; t < kSenders; ++t) names.push_back("ad-" + std::to_string(t));
  int added = 0;
  for (const std::string& body : ConcurrentAdds(*site_, cookie, names)) {
    if (body.find(kAdAdded) != std::string::npos) ++added;
  }
  EXPECT_EQ(added, kSenders);

  const auto stored = StoredAds(*site_);
  const int rows = static_cast<int>(stored.size());
  EXPECT_EQ(rows, 2 + kSenders);  // with the two demo advertisements
  std::set<int> numbers;
  std::set<std::string> stored_names;
  for (const auto& [number, name] : stored) {
    numbers.insert(number);
    stored_names.insert(name);
  }
  EXPECT_EQ(numbers.size(), stored.size());
  EXPECT_EQ(*numbers.rbegin(), rows);  // one more than the highest each time: no gaps
  for (const std::string& name : names) EXPECT_EQ(stored_names.count(name), 1u) << name;

  auto c = site_->Client();
  auto list = c.Get("/admin/ad/list.asp", CookieHeader(cookie));
  ASSERT_TRUE(list);
  EXPECT_EQ(list->status, 200);
  for (const std::string& piece :
       {std::string("ad-49"), std::string("edit.asp?id=1\""), "JsDm.asp?adid=" + std::to_string(rows) + "\"",
        "Advertisement.asp?adid=" + std::to_string(rows) + "\"", std::string("add.asp")}) {
    EXPECT_NE(list->body.find(piece), std::string::npos) << piece;
  }
  auto refused = c.Get("/admin/ad/list.asp");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 302);
  EXPECT_EQ(refused->get_header_value("Location"), "/admin/login.asp");
}

// Fifty adds of one name sent at the same moment: one is stored, every other is told that the
// name is in use and sent back to the form it typed.
TEST_P(HostHttp, ConcurrentAdsOfOneNameStoreOneRow) {
  const std::string cookie = site_->AdminCookie();
  ASSERT_FALSE(cookie.empty());
  constexpr int kSenders = 50;
  int added = 0, refused = 0;
  for (const std::string& body : ConcurrentAdds(*site_, cookie, std::vector<std::string>(kSenders, "same-name"))) {
    if (body.find(kAdAdded) != std::string::npos) ++added;
    if (body.find(kAdNameInUse) != std::string::npos && body.find("history.back()") != std::string::npos)
      ++refused;
  }
  EXPECT_EQ(added, 1);
  EXPECT_EQ(refused, kSenders - 1);
  int named = 0;
  for (const auto& [number, name] : StoredAds(*site_)) named += name == "same-name";
  EXPECT_EQ(named, 1);
}

// The host stops between a member delete's commit and the removal of the member's static
// copies (the test hook ends the request there, as a crash would): the copies are still served
// until the host starts again, and from then on none is.
TEST_P(HostHttp, NoCopyOfADeletedMemberIsServedAfterAStopAndARestart) {
  const std::string cookie = site_->AdminCookie();
  ASSERT_FALSE(cookie.empty());
  std::string member_id;
  std::vector<std::string> copies;
  {
    auto db = site_->Db();
    auto member = db->Execute("select id from Qv_User where [user]='demo'");
    ASSERT_FALSE(member->Eof());
    member_id = member->Get(0).Text();
    for (auto rs =
             db->Execute("select sortid, typeid, typeid_2, info_id from info where gsid=?", {member->Get(0)});
         !rs->Eof(); rs->MoveNext()) {
      copies.push_back("/tradeinfo/offerdetail/" + rs->Get(0).Text() + "-" + rs->Get(1).Text() + "-" +
                       rs->Get(2).Text() + "-" + rs->Get(3).Text() + ".html");
    }
    for (auto rs =
             db->Execute("select sortid, typeid, typeid_2, id from productshow where gsid=?", {member->Get(0)});
         !rs->Eof(); rs->MoveNext()) {
      copies.push_back("/productshow/offerdetail/" + rs->Get(0).Text() + "-" + rs->Get(1).Text() + "-" +
                       rs->Get(2).Text() + "-" + rs->Get(3).Text() + ".html");
    }
    db->Close();
  }
  ASSERT_GE(copies.size(), 2u);  // the demo member has offers and products
  for (const std::string& copy : copies) WriteFile(site_->docroot() / copy.substr(1), "<p>copy</p>");

  qv::frame::SetAfterCommitHookForTests([] { throw std::runtime_error("stopped after the commit"); });
  auto c = site_->Client();
  auto r = c.Post("/admin/User/index.asp", CookieHeader(cookie), "action=5&selAnnounce=" + member_id,
                  "application/x-www-form-urlencoded");
  qv::frame::SetAfterCommitHookForTests({});
  ASSERT_TRUE(r);
  {
    auto db = site_->Db();
    EXPECT_EQ(db->Execute("select count(*) from Qv_User where [user]='demo'")->Get(0).Text(), "0");
    db->Close();
  }
  EXPECT_EQ(site_->Client().Get(copies[0])->status, 200);  // the stop left it

  site_->Restart();
  for (const std::string& copy : copies) {
    auto answer = site_->Client().Get(copy);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 404) << copy;
    EXPECT_FALSE(fs::exists(site_->docroot() / copy.substr(1))) << copy;
  }
}

// A member posts offers, products and exhibitions from four threads while the administrator
// deletes it. Whatever the order, no offer, product or password row names the deleted member
// afterwards, no exhibition is stored after the delete answered (the delete keeps the member's
// exhibitions), and the member's cookie no longer opens the member centre or stores anything.
TEST_P(HostHttp, PostsWhileTheMemberIsDeletedLeaveNoOrphan) {
  const std::string admin = site_->AdminCookie();
  ASSERT_FALSE(admin.empty());
  {
    auto db = site_->Db();
    db->Execute("update Qv_web_config set Info_yzm_off=0");
    db->Close();
  }
  const std::string member = SessionCookieOf(
      site_->Client().Post("/login/login1.asp", "username=vipdemo&password=" + std::string(kMemberPassword),
                           "application/x-www-form-urlencoded"));
  ASSERT_FALSE(member.empty());
  std::string id;
  {
    auto db = site_->Db();
    id = db->Execute("select id from Qv_User where [user]='vipdemo'")->Get(0).Text();
    db->Close();
  }
  const std::string own = "http://127.0.0.1:" + std::to_string(site_->port());
  const httplib::Headers headers = {{"Cookie", member}, {"Referer", own + "/member/index.asp"}};
  auto post = [&](httplib::Client& c, int kind, int n) {
    const std::string tag = std::to_string(kind) + "-" + std::to_string(n);
    switch (kind % 3) {
      case 0:
        return c.Post("/member/tradeinfo/save_info.asp", headers,
                      "InfoType=mm&p_z_Z_Type=%E5%8D%96&p_z_Z_Subject=race-" + tag +
                          "&p_z_Z_RootCategory=1&p_z_Z_CategoryId1=11,111&p_z_Z_Details=d",
                      "application/x-www-form-urlencoded");
      case 1:
        return c.Post("/member/productshow/save_product.asp", headers,
                      "cpmc=race-" + tag + "&cpgg=g&p_z_Z_RootCategory=2&p_z_Z_CategoryId1=21,211&p_z_Z_Details=d",
                      "application/x-www-form-urlencoded");
      default:
        return c.Post("/member/myexpo/save_post.asp", headers,
                      "title=race-" + tag +
                          "&holdCountry=c&beginDate=2030-1-1&endDate=2030-1-2&expireDate=2029-12-1&place=p"
                          "&frontFor=f&brief=b&product=p&linkman=l&country1=x&address=a&phone=1",
                      "application/x-www-form-urlencoded");
    }
  };
  auto count = [&](const std::string& sql) {
    auto db = site_->Db();
    const std::string n = db->Execute(sql, {qv::vb::Variant(std::stoi(id))})->Get(0).Text();
    db->Close();
    return std::stoi(n);
  };

  std::atomic<bool> deleted{false};
  std::atomic<int> after{0};  // posts sent after the delete answered
  std::vector<std::thread> posters;
  for (int t = 0; t < 4; ++t) {
    posters.emplace_back([&, t] {
      auto c = site_->Client();
      for (int n = 0; after.load() < 40; ++n) {
        const bool late = deleted.load();
        post(c, t + n, t * 1000 + n);
        if (late) ++after;
      }
    });
  }
  // The delete comes once each kind of post has stored rows.
  for (int i = 0; i < 500 && (count("select count(*) from info where gsid=?") < 3 ||
                              count("select count(*) from productshow where gsid=?") < 3 ||
                              count("select count(*) from expo where gsid=?") < 3);
       ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_GE(count("select count(*) from info where gsid=?"), 3);
  EXPECT_GE(count("select count(*) from productshow where gsid=?"), 3);
  EXPECT_GE(count("select count(*) from expo where gsid=?"), 3);
  auto r = site_->Client().Post("/admin/User/index.asp", CookieHeader(admin), "action=5&selAnnounce=" + id,
                                "application/x-www-form-urlencoded");
  ASSERT_TRUE(r);
  const int exhibitions = count("select count(*) from expo where gsid=?");
  deleted = true;
  for (auto& p : posters) p.join();

  EXPECT_EQ(count("select count(*) from Qv_User where id=?"), 0);
  EXPECT_EQ(count("select count(*) from info where gsid=?"), 0);
  EXPECT_EQ(count("select count(*) from productshow where gsid=?"), 0);
  EXPECT_EQ(count("select count(*) from expo where gsid=?"), exhibitions);
  {
    auto db = site_->Db();
    EXPECT_EQ(db->Execute("select count(*) from Qv_host_member_password where username='vipdemo'")->Get(0).Text(),
              "0");
    db->Close();
  }
  auto centre = site_->Client().Get("/member/index.asp", CookieHeader(member));
  ASSERT_TRUE(centre);
  EXPECT_EQ(centre->body.find("vipdemo"), std::string::npos);
  EXPECT_NE(centre->body.find("您还没有登录"), std::string::npos);
  auto c = site_->Client();
  auto late = post(c, 0, 99999);
  ASSERT_TRUE(late);
  EXPECT_EQ(late->status, 302);
  EXPECT_EQ(count("select count(*) from info where gsid=?"), 0);
}

// The database fails after the page stored its row and before the host made the page's bar (a
// trigger on the new advertisement takes away the table of administrator logins): the answer is
// the page's success, not a 500. PostgreSQL only: SQLite triggers cannot change the schema.
// A trigger that changes the schema in the middle of a request needs PostgreSQL.
class HostHttpPostgres : public HostHttp {};

TEST_P(HostHttpPostgres, AFailureAfterTheStoreKeepsThePagesAnswer) {
  const std::string cookie = site_->AdminCookie();
  ASSERT_FALSE(cookie.empty());
  {
    auto db = site_->Db();
    db->ExecuteScript(
        "create function take_logins() returns trigger language plpgsql as $$ begin "
        "execute 'alter table qv_host_admin_login rename to qv_host_admin_login_gone'; return NEW; end $$;"
        "create trigger take_logins after insert on qv_ad for each row execute function take_logins()");
    db->Close();
  }
  const auto bodies = ConcurrentAdds(*site_, cookie, {"after-store"});
  EXPECT_NE(bodies[0].find(kAdAdded), std::string::npos) << bodies[0];
  int stored = 0;
  for (const auto& [number, name] : StoredAds(*site_)) stored += name == "after-store";
  EXPECT_EQ(stored, 1);
}

// The help centre through the host: the grid's delete and the stand-in sub-category list's
// delete are posts (a link that is followed deletes nothing), and the pages lead to each other.
TEST_P(HostHttp, HelpCategoriesThroughTheHost) {
  const std::string cookie = site_->AdminCookie();
  ASSERT_FALSE(cookie.empty());
  const httplib::Headers get = CookieHeader(cookie);
  const httplib::Headers post = {{"Cookie", cookie},
                                 {"Origin", "http://127.0.0.1:" + std::to_string(site_->port())}};
  constexpr const char* kForm = "application/x-www-form-urlencoded";
  SiteConfig config = SiteConfig::Load(SiteConfig::PathIn(site_->root()));
  auto count = [&](const std::string& sql) {
    auto conn = std::make_shared<qv::ado::Connection>();
    conn->Open(config.connstr);
    const int n = static_cast<int>(qv::vb::CLng(conn->Execute(sql)->Get(0)));
    conn->Close();
    return n;
  };
  auto c = site_->Client();

  auto grid = c.Get("/admin/help/sort.asp", get);
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->status, 200);
  for (const char* piece : {"function del_help_sort(id)", "confirm(", "del_help_sort(1)", "type.asp?sortid=4\"",
                            "action=\"Admin_Class_Ok.asp?action=del_help_sort\""}) {
    EXPECT_NE(grid->body.find(piece), std::string::npos) << piece;
  }

  auto types = c.Get("/admin/help/type.asp?sortid=1", get);
  ASSERT_TRUE(types);
  EXPECT_EQ(types->status, 200);
  for (const char* piece : {"新手入门", "注册与登录", "Admin_Class_Ok.asp?action=edit_help_type&id=1&sortid=1\"",
                            "method=\"post\" action=\"Admin_Class_Ok.asp?action=del_help_type&id=2&sortid=1\"",
                            "Admin_Class_Ok.asp?action=add_help_type&sortid=1\""}) {
    EXPECT_NE(types->body.find(piece), std::string::npos) << piece;
  }
  EXPECT_EQ(types->body.find("付款方式"), std::string::npos);

  // Followed as links, the deletes change nothing.
  auto followed = c.Get("/admin/help/Admin_Class_Ok.asp?action=del_help_type&id=2&sortid=1", get);
  ASSERT_TRUE(followed);
  EXPECT_EQ(followed->status, 200);
  ASSERT_TRUE(c.Get("/admin/help/Admin_Class_Ok.asp?action=del_help_sort&id=1", get));
  EXPECT_EQ(count("select count(*) from help_type where sortid=1"), 2);
  EXPECT_EQ(count("select count(*) from help_sort where sortid=1"), 1);

  auto deleted = c.Post("/admin/help/Admin_Class_Ok.asp?action=del_help_type&id=2&sortid=1", post, "id=2", kForm);
  ASSERT_TRUE(deleted);
  EXPECT_EQ(deleted->status, 302);
  EXPECT_EQ(deleted->get_header_value("Location"), "type.asp?sortid=1");
  EXPECT_EQ(count("select count(*) from help_type where sortid=1"), 1);

  auto gone = c.Post("/admin/help/Admin_Class_Ok.asp?action=del_help_sort", post, "id=1", kForm);
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->status, 302);
  EXPECT_EQ(gone->get_header_value("Location"), "sort.asp");
  EXPECT_EQ(count("select count(*) from help_sort where sortid=1"), 0);
  EXPECT_EQ(count("select count(*) from help_type where sortid=1"), 0);
  EXPECT_EQ(count("select count(*) from help where sortid=1"), 7);  // the articles stay

  auto added = c.Post("/admin/help/Admin_Class_Ok.asp?action=add_help_sort_ok", post,
                      "class_name=%E6%96%B0%E7%B1%BB%E5%88%AB", kForm);
  ASSERT_TRUE(added);
  EXPECT_EQ(added->status, 302);
  EXPECT_EQ(count("select count(*) from help_sort"), 4);

  auto list = c.Get("/admin/help/index.asp", get);
  ASSERT_TRUE(list);
  EXPECT_NE(list->body.find("共 25 条信息"), std::string::npos);
  EXPECT_NE(list->body.find("<form name=\"even\" method=\"post\""), std::string::npos);
  auto form = c.Get("/admin/help/addhelp.asp", get);
  ASSERT_TRUE(form);
  EXPECT_NE(form->body.find("var sall = new Array();\nsall[0]=new Array("), std::string::npos);

  // The stand-in list asks for a login with code 92 and a numeric category.
  auto anonymous = c.Get("/admin/help/type.asp?sortid=2");
  ASSERT_TRUE(anonymous);
  EXPECT_EQ(anonymous->status, 302);
  EXPECT_EQ(anonymous->get_header_value("Location"), "/admin/login.asp");
  auto malformed = c.Get("/admin/help/type.asp?sortid=2x", get);
  ASSERT_TRUE(malformed);
  EXPECT_EQ(malformed->status, 302);
  EXPECT_EQ(malformed->get_header_value("Location"), "/login/chklogin.asp?login=4");
}

// ---- The host page contract ------------------------------------------------------------------

TEST_P(HostHttp, HostPageCallsBlocksInItsOrderAndStopsWhenThePageEnds) {
  auto c = site_->Client();
  struct Case {
    const char* query;
    int status;
    const char* body;
  } cases[] = {
      // Block 2 fails (logged, swallowed) and is not in the host page anyway; block 3 is not
      // listed, so it is skipped; the field is written as its text.
      {"", 200, "<p>[1]|n<1>|[4]||[7]</p>"},
      // The block ended the response and raised the abort code: nothing more is sent.
      {"?stop=end", 200, "<p>[1]|n<1>|[4]"},
      // Ended without the abort code: the host still stops.
      {"?stop=quiet", 200, "<p>[1]|n<1>|[4]"},
  };
  for (const auto& k : cases) {
    auto r = c.Get(std::string("/hosttest/contract.asp") + k.query);
    ASSERT_TRUE(r) << k.query;
    EXPECT_EQ(r->status, k.status) << k.query;
    EXPECT_EQ(r->body, k.body) << k.query;
    EXPECT_EQ(r->get_header_value("Content-Type"), "text/html; charset=utf-8");
  }
  // The failing block wrote its ErrorLog line and the page went on.
  std::ifstream log(site_->log(), std::ios::binary);
  std::string lines((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_EQ(lines.find("Velmarto2"), std::string::npos) << "block 2 is not in the host page";
  auto moved = c.Get("/HostTest/Contract.asp?stop=redirect");
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->status, 302);
  EXPECT_EQ(moved->get_header_value("Location"), "elsewhere.asp");
  EXPECT_EQ(moved->body.find("[7]"), std::string::npos);
}

TEST_P(HostHttp, PageWithoutHostPageRunsEveryBlockInAMinimalFrame) {
  fs::remove(site_->pages() / "hosttest" / "Contract.asp");
  // Removed before the first request, so the host's cache never saw it.
  auto c = site_->Client();
  auto r = c.Get("/hosttest/contract.asp");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  auto b = r->body;
  EXPECT_EQ(b.rfind("<!DOCTYPE html>", 0), 0u);
  auto p1 = b.find("[1]"), p4 = b.find("[4]"), p5 = b.find("[5:1]"), p7 = b.find("[7]");
  ASSERT_NE(p1, std::string::npos);
  ASSERT_NE(p4, std::string::npos);
  ASSERT_NE(p5, std::string::npos);
  ASSERT_NE(p7, std::string::npos);
  EXPECT_LT(p1, p4);
  EXPECT_LT(p4, p5);
  EXPECT_LT(p5, p7);
  EXPECT_NE(b.find("</html>"), std::string::npos);
  // Block 2 failed: one ErrorLog line, and the blocks after it still ran.
  std::ifstream log(site_->log(), std::ios::binary);
  std::string lines((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(lines.find("    \\hosttest\\contract.asp, Velmarto2: Type mismatch\r\n"), std::string::npos) << lines;
  auto ended = c.Get("/hosttest/contract.asp?stop=end");
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->body.find("[5"), std::string::npos);
  EXPECT_EQ(ended->body.find("</html>"), std::string::npos);
}

TEST_P(HostHttp, HostPageWithoutClassIsServedOnlyWhenPlainHtml) {
  fs::create_directories(site_->pages() / "forms");
  { std::ofstream(site_->pages() / "forms" / "Plain.asp") << "<form>plain</form>"; }
  { std::ofstream(site_->pages() / "forms" / "calls.asp") << "<p><% Velmarto1 %></p>"; }
  auto c = site_->Client();
  struct Case {
    const char* path;
    int status;
  } cases[] = {
      {"/forms/plain.asp", 200},  // a member form: served as it stands, any letter case
      {"/forms/calls.asp", 404},  // calls a block, but no class stands behind it
      {"/forms/missing.asp", 404},
  };
  for (const auto& k : cases) {
    auto r = c.Get(k.path);
    ASSERT_TRUE(r) << k.path;
    EXPECT_EQ(r->status, k.status) << k.path;
  }
  auto plain = c.Get("/forms/plain.asp");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->body, "<form>plain</form>");
  EXPECT_EQ(plain->get_header_value("Content-Type"), "text/html; charset=utf-8");
  auto posted = c.Post("/forms/plain.asp", "a=1", "application/x-www-form-urlencoded");
  ASSERT_TRUE(posted);
  EXPECT_EQ(posted->status, 404);
}

// ---- Sessions --------------------------------------------------------------------------------

TEST_P(HostHttp, SessionCookieIsHttpOnlyLaxAndCarriesTheSession) {
  fs::remove(site_->pages() / "hosttest" / "Contract.asp");
  auto c = site_->Client();
  auto first = c.Get("/hosttest/contract.asp");
  ASSERT_TRUE(first);
  std::string set = first->get_header_value("Set-Cookie");
  ASSERT_EQ(set.rfind(std::string(kSessionCookie) + "=", 0), 0u) << set;
  const std::string id = set.substr(std::strlen(kSessionCookie) + 1, 32);
  EXPECT_TRUE(IsSessionIdShape(id)) << set;
  EXPECT_NE(set.find("HttpOnly"), std::string::npos);
  EXPECT_NE(set.find("SameSite=Lax"), std::string::npos);
  EXPECT_NE(set.find("Path=/"), std::string::npos);
  EXPECT_NE(first->body.find("[5:1]"), std::string::npos);

  auto again = c.Get("/hosttest/contract.asp", CookieHeader(std::string(kSessionCookie) + "=" + id));
  ASSERT_TRUE(again);
  EXPECT_NE(again->body.find("[5:2]"), std::string::npos);
  EXPECT_FALSE(again->has_header("Set-Cookie"));  // the session goes on under its id

  // An unknown id is not adopted: a new session with a new id.
  const std::string made_up(32, 'a');
  auto fresh = c.Get("/hosttest/contract.asp", CookieHeader(std::string(kSessionCookie) + "=" + made_up));
  ASSERT_TRUE(fresh);
  EXPECT_NE(fresh->body.find("[5:1]"), std::string::npos);
  EXPECT_EQ(fresh->get_header_value("Set-Cookie").find(made_up), std::string::npos);
}

TEST_P(HostHttp, RequestsWithoutSessionValuesCreateNoSessions) {
  auto c = site_->Client();
  for (int i = 0; i < 5; ++i) {
    auto r = c.Get("/hosttest/contract.asp");  // its host page does not call block 5
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->has_header("Set-Cookie"));
  }
  EXPECT_EQ(site_->sessions().size(), 0u);
}

TEST_P(HostHttp, ConcurrentRequestsOfOneSessionRunOneAfterTheOther) {
  fs::remove(site_->pages() / "hosttest" / "Contract.asp");
  auto c = site_->Client();
  auto first = c.Get("/hosttest/contract.asp");
  ASSERT_TRUE(first);
  std::string set = first->get_header_value("Set-Cookie");
  const std::string cookie = set.substr(0, set.find(';'));
  // Sixteen requests at once: each reads the counter and stores it plus one; without the
  // session lock some increments would be lost.
  std::vector<std::thread> threads;
  for (int i = 0; i < 16; ++i) {
    threads.emplace_back([&] {
      auto cl = site_->Client();
      auto r = cl.Get("/hosttest/contract.asp", CookieHeader(cookie));
      EXPECT_TRUE(r && r->status == 200);
    });
  }
  for (auto& t : threads) t.join();
  auto last = c.Get("/hosttest/contract.asp", CookieHeader(cookie));
  ASSERT_TRUE(last);
  EXPECT_NE(last->body.find("[5:18]"), std::string::npos) << last->body;
}

// ---- Member login, verification code, message pages ------------------------------------------

TEST_P(HostHttp, VerificationCodeImageSetsSafeCode) {
  auto c = site_->Client();
  auto r = c.Get("/login/verifycode.asp");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->get_header_value("Content-Type"), "image/bmp");
  EXPECT_EQ(r->body.substr(0, 2), "BM");
  std::string set = r->get_header_value("Set-Cookie");
  const std::string id = set.substr(std::strlen(kSessionCookie) + 1, 32);
  auto entry = site_->sessions().Find(id);
  ASSERT_TRUE(entry);
  std::lock_guard<std::mutex> lock(entry->lock);
  auto it = entry->values.find("SafeCode");
  ASSERT_NE(it, entry->values.end());
  EXPECT_GE(it->second.as_long(), 0);
  EXPECT_LE(it->second.as_long(), 9999);
}

// A password stored with fewer iterations than new ones get is stored anew at the next login
// that it confirms, for an administrator and for a member; a wrong password changes nothing.
TEST_P(HostHttp, AnOldPasswordHashIsRenewedAtTheNextSuccessfulLogin) {
  const SiteConfig config = SiteConfig::Load(SiteConfig::PathIn(site_->root()));
  auto conn = std::make_shared<qv::ado::Connection>();
  conn->Open(config.connstr);
  const std::string member = site_->init().members.front().first;
  struct Account {
    const char* table;
    std::string user, password;
  } accounts[] = {{"Qv_host_admin", "admin", kAdminPassword},
                  {"Qv_host_member_password", member, kMemberPassword}};
  auto stored = [&](const Account& a) {
    auto rs = conn->Execute("select password_hash from " + std::string(a.table) + " where username=?",
                            {qv::vb::Variant(a.user)});
    return rs && !rs->Eof() ? rs->Get(0).Text() : std::string();
  };
  Accounts logins(config.connstr);
  auto log_in = [&](const Account& a, const std::string& password) {
    return std::string(a.table) == "Qv_host_admin" ? logins.CheckAdmin(a.user, password).has_value()
                                                   : logins.CheckMember(a.user, password).has_value();
  };
  for (const Account& a : accounts) {
    SCOPED_TRACE(a.table);
    // A new password gets the full count.
    EXPECT_NE(stored(a).find("$600000$"), std::string::npos) << stored(a);
    const std::string old = HashPassword(a.password, 120000);
    conn->Execute("update " + std::string(a.table) + " set password_hash=? where username=?",
                  {qv::vb::Variant(old), qv::vb::Variant(a.user)});
    EXPECT_FALSE(log_in(a, a.password + "x"));
    EXPECT_EQ(stored(a), old) << "a failed login renewed the hash";
    EXPECT_TRUE(log_in(a, a.password));
    const std::string renewed = stored(a);
    EXPECT_NE(renewed, old);
    EXPECT_NE(renewed.find("$600000$"), std::string::npos) << renewed;
    EXPECT_TRUE(VerifyPassword(a.password, renewed));
    // The renewed hash logs in and is kept as it is.
    EXPECT_TRUE(log_in(a, a.password));
    EXPECT_EQ(stored(a), renewed);
  }
  conn->Close();
}

TEST_P(HostHttp, MemberLogin) {
  auto c = site_->Client();
  auto form = c.Get("/login/login1.asp");
  ASSERT_TRUE(form);
  EXPECT_NE(form->body.find("action=\"/login/login1.asp\""), std::string::npos);
  // The relative targets of the member pages reach the same page.
  auto relative = c.Get("/member/login/login1.asp");
  ASSERT_TRUE(relative);
  EXPECT_EQ(relative->status, 200);
  EXPECT_NE(relative->body.find("name=\"username\""), std::string::npos);

  auto wrong = c.Post("/login/login1.asp", "username=nobody&password=x", "application/x-www-form-urlencoded");
  ASSERT_TRUE(wrong);
  EXPECT_NE(wrong->body.find("用户名或密码错误"), std::string::npos);
  EXPECT_FALSE(wrong->has_header("Set-Cookie"));

  ASSERT_EQ(site_->init().members.size(), 7u);
  const auto& [user, paid] = site_->init().members.front();
  auto bad =
      c.Post("/login/login1.asp", "username=" + user + "&password=wrong", "application/x-www-form-urlencoded");
  ASSERT_TRUE(bad);
  EXPECT_FALSE(bad->has_header("Set-Cookie"));
  auto ok = c.Post("/login/login1.asp", "username=" + user + "&password=" + std::string(kMemberPassword),
                   "application/x-www-form-urlencoded");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200);
  std::string set = ok->get_header_value("Set-Cookie");
  const std::string id = set.substr(std::strlen(kSessionCookie) + 1, 32);
  auto entry = site_->sessions().Find(id);
  ASSERT_TRUE(entry);
  std::lock_guard<std::mutex> lock(entry->lock);
  EXPECT_EQ(entry->values["user"].Text(), user);
  EXPECT_FALSE(entry->values["id"].Text().empty());
  EXPECT_EQ(entry->values["flag"].Text() == "1", paid);

  // A multipart form logs in the same way; the paid demo member gets flag 1.
  auto paid_member = std::find_if(site_->init().members.begin(), site_->init().members.end(),
                                  [](const auto& m) { return m.second; });
  ASSERT_NE(paid_member, site_->init().members.end());
  httplib::MultipartFormDataItems items = {{"username", paid_member->first, "", ""},
                                           {"password", kMemberPassword, "", ""}};
  auto multi = c.Post("/login/login1.asp", items);
  ASSERT_TRUE(multi);
  std::string set2 = multi->get_header_value("Set-Cookie");
  ASSERT_FALSE(set2.empty()) << multi->body;
  auto entry2 = site_->sessions().Find(set2.substr(std::strlen(kSessionCookie) + 1, 32));
  ASSERT_TRUE(entry2);
  EXPECT_EQ(entry2->values["flag"].Text(), "1");
}

TEST_P(HostHttp, MessagePages) {
  auto c = site_->Client();
  auto chk = c.Get("/login/chklogin.asp?login=4");
  ASSERT_TRUE(chk);
  EXPECT_EQ(chk->status, 200);
  EXPECT_NE(chk->body.find("参数不正确"), std::string::npos);
  auto rel = c.Get("/member/login/chklogin.asp?login=4");
  ASSERT_TRUE(rel);
  EXPECT_NE(rel->body.find("参数不正确"), std::string::npos);
  for (const char* p : {"/admin/err.asp", "/admin/about/err.asp", "/admin/makehtml/err.asp"}) {
    auto r = c.Get(p);
    ASSERT_TRUE(r) << p;
    EXPECT_EQ(r->status, 403) << p;
    EXPECT_NE(r->body.find("权限不足"), std::string::npos) << p;
  }
}

// Whatever nothing answers gets the host's own page, which leads back and to the front page;
// when a form was posted there it says that what was sent was not stored.
TEST_P(HostHttp, EveryDeadAddressLeadsOnAndTellsAPostWasNotStored) {
  const std::string own = "http://127.0.0.1:" + std::to_string(site_->port());
  fs::create_directories(site_->docroot() / "nodefault");
  struct Case {
    const char* method;
    const char* path;
    bool outside;  // one of the outside addresses: the page says it is not in this system
  } cases[] = {
      {"GET", "/no/such/page.asp", false},    // a page path without a class or file
      {"GET", "/images/missing.gif", false},  // a static file that is not there
      {"GET", "/nodefault/", false},          // a folder without a default document
      {"GET", "/admin/help/edit.asp", true},
      {"POST", "/no/such/save.asp", false},  // a form posted nowhere
      {"POST", "/nodefault/", false},
      {"POST", "/admin/about/save.asp", true},  // a form posted outside
      {"POST", "/admin/help/savehelp.asp", true},
      {"POST", "/admin/expo/saveinfo.asp", true},
      {"POST", "/company/x/save.asp", true},  // under an outside folder
  };
  auto c = site_->Client();
  for (const auto& k : cases) {
    const std::string what = std::string(k.method) + " " + k.path;
    const bool post = std::string_view(k.method) == "POST";
    auto r =
        post ? c.Post(k.path, {{"Origin", own}}, "title=typed&content=text", "application/x-www-form-urlencoded")
             : c.Get(k.path);
    ASSERT_TRUE(r) << what;
    EXPECT_EQ(r->status, 404) << what;
    EXPECT_EQ(r->get_header_value("Content-Type"), "text/html; charset=utf-8") << what;
    EXPECT_NE(r->body.find("href=\"javascript:history.back()\""), std::string::npos) << what;
    EXPECT_NE(r->body.find("href=\"/\""), std::string::npos) << what;
    EXPECT_EQ(r->body.find("404 Not Found"), std::string::npos) << what;
    EXPECT_EQ(r->body.find("不在本系统内") != std::string::npos, k.outside) << what;
    EXPECT_EQ(r->body.find("没有保存") != std::string::npos, post) << what;
    EXPECT_NE(r->body.find(k.path), std::string::npos) << what << ": the page names the address";
  }
}

// ---- Static files and what is never served ---------------------------------------------------

TEST_P(HostHttp, StaticFilesAndPrivateFiles) {
  auto c = site_->Client();
  auto err = c.Get("/Error.html");
  ASSERT_TRUE(err);
  EXPECT_EQ(err->status, 200);
  EXPECT_EQ(err->get_header_value("Content-Type"), "text/html; charset=utf-8");
  std::ifstream in(site_->docroot() / "Error.html", std::ios::binary);
  std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(err->body, file);
  auto gif = c.Get("/images/plus.gif");
  ASSERT_TRUE(gif);
  EXPECT_EQ(gif->status, 200);
  EXPECT_EQ(gif->get_header_value("Content-Type"), "image/gif");

  WriteFile(site_->docroot().parent_path() / "outside.txt", "secret");
  const char* refused[] = {
      "/quelvarin.conf",
      "/QUELVARIN.CONF",
      "/data/quelvarin.db",
      "/Data/quelvarin.db-wal",
      "/data/",
      "/../outside.txt",
      "/images/../../outside.txt",
      "/%2e%2e/outside.txt",
      "/images/%2E%2E/%2e%2e/outside.txt",
      "/..%2foutside.txt",
      "/images/..%5c..%5coutside.txt",
      "/missing.html",
      "/admin/nothing.asp",
  };
  for (const char* p : refused) {
    auto r = c.Get(p);
    ASSERT_TRUE(r) << p;
    EXPECT_EQ(r->status, 404) << p;
    EXPECT_EQ(r->body.find("secret"), std::string::npos) << p;
    EXPECT_EQ(r->body.find("AdminCookieKey"), std::string::npos) << p;
  }
  // A database copied into the served part of the site is not served either, nor a backup copy.
  for (const char* name : {"copy.db", "quelvarin.db.bak", "Site.DB.old"}) {
    fs::copy_file(site_->docroot() / "Error.html", site_->docroot() / "images" / name);
    auto db = c.Get("/images/" + std::string(name));
    ASSERT_TRUE(db) << name;
    EXPECT_EQ(db->status, 404) << name;
  }
}

// Files large enough to be sent from their descriptor arrive whole, one after another on one
// connection; HEAD tells their length, a range reads its slice, and an HTML file under /admin/
// gets the same bar as a small one.
TEST_P(HostHttp, LargeStaticFilesArriveWholeAndAsSmallOnesDo) {
  std::string bytes;
  for (int i = 0; i < 3 << 20; ++i) bytes.push_back(static_cast<char>(i * 31 % 251));  // NULs too
  WriteFile(site_->docroot() / "images" / "big.png", bytes);
  const std::string small_html = "<html><body><p>small</p></body></html>";
  const std::string big_html = "<html><body><p>" + std::string(100000, 'x') + "</p></body></html>";
  WriteFile(site_->docroot() / "admin" / "small.html", small_html);
  WriteFile(site_->docroot() / "admin" / "big.html", big_html);

  auto c = site_->Client();
  c.set_keep_alive(true);
  for (int round = 0; round < 2; ++round) {
    auto big = c.Get("/images/big.png");
    ASSERT_TRUE(big);
    EXPECT_EQ(big->status, 200);
    EXPECT_EQ(big->get_header_value("Content-Type"), "image/png");
    EXPECT_FALSE(big->get_header_value("ETag").empty());
    EXPECT_TRUE(big->body == bytes) << "round " << round << ": " << big->body.size() << " bytes";
  }
  auto head = c.Head("/images/big.png");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  EXPECT_EQ(head->get_header_value("Content-Length"), std::to_string(bytes.size()));
  EXPECT_TRUE(head->body.empty());
  auto slice = c.Get("/images/big.png", {{"Range", "bytes=2000000-2000099"}});
  ASSERT_TRUE(slice);
  EXPECT_EQ(slice->status, 206);
  EXPECT_TRUE(slice->body == bytes.substr(2000000, 100));

  auto small = c.Get("/admin/small.html");
  auto big = c.Get("/admin/big.html");
  ASSERT_TRUE(small && big);
  ASSERT_EQ(small->status, 200);
  ASSERT_EQ(big->status, 200);
  EXPECT_GT(small->body.size(), small_html.size()) << "no bar on the small file";
  EXPECT_EQ(big->body.size() - big_html.size(), small->body.size() - small_html.size());
  EXPECT_NE(big->body.find(std::string(100000, 'x')), std::string::npos);
}

// A static file carries Last-Modified and a strong ETag, and a client holding the current copy
// gets 304; pages' answers stay as the page made them, and every answer has a Date.
TEST_P(HostHttp, StaticFilesAnswerConditionalRequestsWith304) {
  auto c = site_->Client();
  auto first = c.Get("/images/plus.gif");
  ASSERT_TRUE(first);
  ASSERT_EQ(first->status, 200);
  const std::string tag = first->get_header_value("ETag");
  const std::string modified = first->get_header_value("Last-Modified");
  ASSERT_GE(tag.size(), 3u);
  EXPECT_EQ(tag.front(), '"') << "a strong tag: " << tag;
  EXPECT_EQ(tag.back(), '"');
  const std::optional<std::time_t> when = qv::web::ParseHttpDate(modified);
  ASSERT_TRUE(when) << modified;
  const std::string earlier = qv::web::HttpDate(*when - 1);
  struct Case {
    httplib::Headers headers;
    int status;
    const char* fault;
  } cases[] = {
      {{{"If-None-Match", tag}}, 304, "the current tag"},
      {{{"If-None-Match", "\"other\", " + tag}}, 304, "the tag inside a list"},
      {{{"If-None-Match", "W/" + tag}}, 304, "If-None-Match compares weakly"},
      {{{"If-None-Match", "*"}}, 304, "any copy"},
      {{{"If-None-Match", "\"other\""}}, 200, "another tag"},
      {{{"If-Modified-Since", modified}}, 304, "the file's own time"},
      {{{"If-Modified-Since", earlier}}, 200, "a second before the file's time"},
      {{{"If-Modified-Since", "yesterday"}}, 200, "a date that does not parse"},
      {{{"If-None-Match", "\"other\""}, {"If-Modified-Since", modified}},
       200,
       "If-None-Match decides when it is there"},
  };
  for (const Case& k : cases) {
    auto r = c.Get("/images/plus.gif", k.headers);
    ASSERT_TRUE(r) << k.fault;
    EXPECT_EQ(r->status, k.status) << k.fault;
    EXPECT_EQ(r->get_header_value("ETag"), tag) << k.fault;
    if (k.status == 304) {
      EXPECT_TRUE(r->body.empty()) << k.fault;
    } else {
      EXPECT_EQ(r->body, first->body) << k.fault;
    }
  }
  // A changed file has another tag: the old one gets the new file.
  WriteFile(site_->docroot() / "images/plus.gif", first->body + "x");
  fs::last_write_time(site_->docroot() / "images/plus.gif",
                      fs::last_write_time(site_->docroot() / "images/plus.gif") + std::chrono::seconds(5));
  auto changed = c.Get("/images/plus.gif", {{"If-None-Match", tag}});
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed->status, 200);
  EXPECT_EQ(changed->body, first->body + "x");
  EXPECT_NE(changed->get_header_value("ETag"), tag);

  // Date on every answer: a static file, a 304, a page, a 404, a refused request.
  const std::time_t now = std::time(nullptr);
  for (const char* raw : {"GET /images/plus.gif HTTP/1.1\r\nHost: x\r\n\r\n", "GET / HTTP/1.1\r\nHost: x\r\n\r\n",
                          "GET /missing.html HTTP/1.1\r\nHost: x\r\n\r\n", "GET / HTTP/1.1\r\nHost x\r\n\r\n"}) {
    const std::string answer = RawExchange(site_->port(), raw);
    const std::size_t at = answer.find("\r\nDate: ");
    ASSERT_NE(at, std::string::npos) << answer.substr(0, 300);
    const auto date = qv::web::ParseHttpDate(answer.substr(at + 8, 29));
    ASSERT_TRUE(date) << answer.substr(at, 40);
    EXPECT_LE(std::abs(*date - now), 60) << answer.substr(at, 40);
  }
  const std::string not_modified =
      RawExchange(site_->port(), "GET /images/plus.gif HTTP/1.1\r\nHost: x\r\nIf-None-Match: *\r\n\r\n");
  EXPECT_EQ(StatusOf(not_modified), 304);
  EXPECT_NE(not_modified.find("\r\nDate: "), std::string::npos);
  EXPECT_EQ(not_modified.find("Content-Length"), std::string::npos) << "a 304 has no body length";
  // A page's answer is the page's: no file validators, and no 304 for a tag.
  auto page = c.Get("/", {{"If-None-Match", "*"}});
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_FALSE(page->has_header("ETag"));
  EXPECT_FALSE(page->has_header("Last-Modified"));
}

// The whole answer to a static file at sizes on both sides of where its bytes stop being read
// into the answer and go out from the file instead: the fields in their order, the length, the
// safety headers, the body; HEAD the same head without a body, a range, a 304 and a 416 theirs.
// A slip in either way of sending (a field lost, moved or doubled, a length or a byte wrong)
// shows as a different head or body.
TEST_P(HostHttp, StaticAnswersAreTheSameWholeAnswerAtEverySize) {
  std::string bytes;
  for (int i = 0; i < 20000; ++i) bytes.push_back(static_cast<char>(i % 7 == 6 ? '\0' : 'a' + i % 26));
  const std::size_t sizes[] = {1, 300, 8191, 8192, 20000};
  for (std::size_t size : sizes) {
    WriteFile(site_->docroot() / "images" / ("f" + std::to_string(size) + ".css"), bytes.substr(0, size));
  }
  const int port = site_->port();
  // The head of `answer` with the values of Date, ETag and Last-Modified as placeholders (each
  // checked: a date, the file's one tag); its body in `body`.
  std::string tag;
  auto head_of = [&](const std::string& answer, std::string& body) {
    const std::size_t end = answer.find("\r\n\r\n");
    if (end == std::string::npos) return answer;
    body = answer.substr(end + 4);
    std::string head = answer.substr(0, end + 2);
    for (const std::string field : {"Date", "Last-Modified", "ETag"}) {
      const std::size_t at = head.find("\r\n" + field + ": ");
      if (at == std::string::npos) continue;
      const std::size_t from = at + 4 + field.size(), to = head.find("\r\n", from);
      const std::string value = head.substr(from, to - from);
      if (field == "ETag") {
        if (tag.empty()) tag = value;
        EXPECT_EQ(value, tag) << "one file, one tag";
      } else {
        EXPECT_TRUE(qv::web::ParseHttpDate(value)) << field << ": " << value;
      }
      head.replace(from, to - from, "(" + field + ")");
    }
    return head;
  };
  const std::string safety =
      "X-Content-Type-Options: nosniff\r\nX-Frame-Options: SAMEORIGIN\r\nReferrer-Policy: same-origin\r\n";
  const std::string validators = "Last-Modified: (Last-Modified)\r\nETag: (ETag)\r\n";
  const std::string css = "Content-Type: text/css; charset=utf-8\r\n";
  for (std::size_t size : sizes) {
    tag.clear();
    const std::string path = "/images/f" + std::to_string(size) + ".css";
    const std::string file = bytes.substr(0, size);
    const std::string length = "Content-Length: " + std::to_string(size) + "\r\n";
    const struct {
      std::string method, extra, head, body;
    } cases[] = {
        {"GET", "Connection: close\r\n",
         "HTTP/1.1 200 OK\r\n" + validators + "Accept-Ranges: bytes\r\n" + css + safety + "Date: (Date)\r\n" +
             length + "Connection: close\r\n",
         file},
        {"GET", "",  // kept alive
         "HTTP/1.1 200 OK\r\n" + validators + "Accept-Ranges: bytes\r\n" + css + safety + "Date: (Date)\r\n" +
             length,
         file},
        {"HEAD", "Connection: close\r\n",
         "HTTP/1.1 200 OK\r\n" + validators + "Accept-Ranges: bytes\r\n" + css + safety + "Date: (Date)\r\n" +
             length + "Connection: close\r\n",
         ""},
        {"GET", "Connection: close\r\nRange: bytes=0-0\r\n",
         "HTTP/1.1 206 Partial Content\r\n" + validators + "Accept-Ranges: bytes\r\nContent-Range: bytes 0-0/" +
             std::to_string(size) + "\r\n" + css + safety +
             "Date: (Date)\r\nContent-Length: 1\r\nConnection: close\r\n",
         file.substr(0, 1)},
        {"GET", "Connection: close\r\nIf-None-Match: \"other\", *\r\n",
         "HTTP/1.1 304 Not Modified\r\n" + validators + safety + "Date: (Date)\r\nConnection: close\r\n", ""},
        {"GET", "Connection: close\r\nRange: bytes=20000-\r\n",
         "HTTP/1.1 416 Range Not Satisfiable\r\n" + validators +
             "Accept-Ranges: bytes\r\nContent-Range: bytes */" + std::to_string(size) +
             "\r\nCache-Control: no-cache\r\nContent-Type: text/html; charset=utf-8\r\n" + safety +
             "Date: (Date)\r\n",  // its page's length and the close follow
         "(the page)"},
    };
    for (const auto& c : cases) {
      const std::string answer =
          RawExchange(port, c.method + " " + path + " HTTP/1.1\r\nHost: x\r\n" + c.extra + "\r\n");
      std::string body;
      const std::string head = head_of(answer, body);
      const std::string what = c.method + " " + path + " " + c.extra;
      if (c.body == "(the page)") {
        EXPECT_EQ(head.substr(0, c.head.size()), c.head) << what;
        EXPECT_NE(body.find("416 Range Not Satisfiable"), std::string::npos) << what;
        continue;
      }
      EXPECT_EQ(head, c.head) << what;
      EXPECT_TRUE(body == c.body) << what << ": " << body.size() << " bytes";
    }
  }
}

TEST_P(HostHttp, FolderAddressesWithoutTheirSlashAreRedirectedAndTextFilesAtTheTopServed) {
  WriteFile(site_->docroot() / "docs/index.html", "<html>docs</html>");
  WriteFile(site_->docroot() / "robots.txt", "User-agent: *\nDisallow: /admin/\n");
  WriteFile(site_->docroot() / "google0123abcd.txt", "google-site-verification: google0123abcd.html");
  WriteFile(site_->docroot() / "images/notes.txt", "not a top-level file");
  auto c = site_->Client();
  struct Case {
    const char* path;
    int status;
    const char* location;  // for a 301
  } cases[] = {
      {"/info", 301, "/info/"},                        // a folder of pages
      {"/member?from=bar", 301, "/member/?from=bar"},  // the query comes along
      {"/admin", 301, "/admin/"},
      {"/docs", 301, "/docs/"},   // a folder of the document root
      {"//docs", 301, "/docs/"},  // never "//docs/", which names another site
      {"/docs/", 200, nullptr},
      {"/info/", 200, nullptr},
      {"/images", 404, nullptr},  // a folder without a default document
      {"/nothing", 404, nullptr},
      {"/robots.txt", 200, nullptr},
      {"/google0123abcd.txt", 200, nullptr},
      {"/images/notes.txt", 404, nullptr},  // only the top of the document root
  };
  for (const Case& k : cases) {
    auto r = c.Get(k.path);
    ASSERT_TRUE(r) << k.path;
    EXPECT_EQ(r->status, k.status) << k.path;
    if (k.location) {
      EXPECT_EQ(r->get_header_value("Location"), k.location) << k.path;
    }
  }
  auto robots = c.Get("/robots.txt");
  ASSERT_TRUE(robots);
  EXPECT_EQ(robots->get_header_value("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_EQ(robots->body, "User-agent: *\nDisallow: /admin/\n");
  // A POST to a folder address is not redirected (its form would be lost).
  auto post = c.Post("/info", "a=1", "application/x-www-form-urlencoded");
  ASSERT_TRUE(post);
  EXPECT_EQ(post->status, 404);
}

// Requests that httplib refuses before the host's handler sees them still get an HTML page and
// an access line.
TEST_P(HostHttp, RefusedRequestsGetAPageAndAnAccessLine) {
  std::ostringstream log;
  {
    Site site(GetParam(), &log);
    struct Case {
      const char* name;
      std::string request;
      const char* status_line;
    } cases[] = {
        {"multipart without a boundary",
         "POST /login/login1.asp HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
         "Content-Type: multipart/form-data\r\nContent-Length: 3\r\n\r\nabc",
         "HTTP/1.1 400 "},
        {"multipart cut off before its closing boundary",
         "POST /login/login1.asp HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
         "Content-Type: multipart/form-data; boundary=XX\r\nContent-Length: 51\r\n\r\n"
         "--XX\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nb",
         "HTTP/1.1 400 "},
        {"body over the cap",
         "POST /admin/login.asp HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
         "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 33554433\r\n\r\n" +
             std::string(33554433, 'a'),
         "HTTP/1.1 413 "},
    };
    for (const auto& c : cases) {
      const std::string answer = RawExchange(site.port(), c.request);
      EXPECT_EQ(answer.rfind(c.status_line, 0), 0u) << c.name << "\n" << answer;
      EXPECT_NE(answer.find("Content-Type: text/html; charset=utf-8"), std::string::npos) << c.name;
      EXPECT_NE(answer.find("<html>"), std::string::npos) << c.name;
    }
  }
  const std::string lines = log.str();
  EXPECT_NE(lines.find("POST /login/login1.asp 400 "), std::string::npos) << lines;
  EXPECT_NE(lines.find("POST /admin/login.asp 413 "), std::string::npos) << lines;
}

TEST_P(HostHttp, InitWroteAPrivateConfigurationAndRefusesASecondInit) {
  struct stat st {};
  ASSERT_EQ(::stat(SiteConfig::PathIn(site_->root()).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  SiteConfig config = SiteConfig::Load(SiteConfig::PathIn(site_->root()));
  EXPECT_EQ(config.admin_cookie_key.size(), 64u);
  EXPECT_FALSE(config.connstr.empty());
  // The demo settings carry the listen address, so the pages' links lead back to this site.
  auto conn = std::make_shared<qv::ado::Connection>();
  conn->Open(config.connstr);
  auto rs = conn->Execute("select WebUrl, WebUrl1 from Qv_web_config where id = 1");
  ASSERT_TRUE(rs && !rs->Eof());
  EXPECT_EQ(rs->Get("WebUrl").Text(), "http://" + config.listen);
  EXPECT_EQ(rs->Get("WebUrl1").Text(), config.listen.substr(0, config.listen.rfind(':')));
  conn->Close();
  InitOptions again;
  again.site = site_->root();
  again.db_dir = SourceDir() / "db";
  EXPECT_THROW(InitSite(again), std::runtime_error);
}

TEST_P(HostHttp, ScheduleAndRunPagesWithTheCollectionDatabaseInThePrivateFolder) {
  // Init made the collection database in data/, where nothing is served, at the page's path.
  EXPECT_TRUE(fs::is_regular_file(SitePrivateDir(site_->root()) / "admin" / "Item" / "database" / "#Item.mdb"));
  EXPECT_FALSE(fs::exists(site_->docroot() / "admin" / "Item" / "database"));
  auto c = site_->Client();
  for (const char* p : {"/admin/Item/database/%23Item.mdb", "/data/admin/Item/database/%23Item.mdb"}) {
    auto r = c.Get(p);
    ASSERT_TRUE(r) << p;
    EXPECT_EQ(r->status, 404) << p;
  }

  const std::string cookie = site_->AdminCookie();
  ASSERT_FALSE(cookie.empty());
  auto items = c.Get("/admin/Item/Admin_ItemsetTiming.asp", CookieHeader(cookie));
  ASSERT_TRUE(items);
  EXPECT_EQ(items->status, 200);
  EXPECT_NE(items->body.find("<option value=\"1\" selected>行业新闻采集</option>"), std::string::npos)
      << items->body;
  EXPECT_NE(items->body.find("window.open(\"Admin_ItemsetTiming.asp?action=GoTiming\""), std::string::npos);
  EXPECT_NE(items->body.find("onclick=\"openwin()\""), std::string::npos);

  // A save posted from the site's own page, then the form shows it.
  httplib::Headers post = CookieHeader(cookie);
  post.emplace("Origin", "http://127.0.0.1:" + std::to_string(site_->port()));
  auto saved = c.Post("/admin/makehtml/Admin_makesetTiming.asp?action=SaveTiming", post,
                      "Timing_SetDate=1&Timing_SetWeekday=4&Timing_Time=6%3A30%3A00&Flag=yes",
                      "application/x-www-form-urlencoded");
  ASSERT_TRUE(saved);
  EXPECT_NE(saved->body.find("<script>alert('设置成功');location.href='Admin_makesetTiming.asp'</script>"),
            std::string::npos)
      << saved->body;
  auto form = c.Get("/admin/makehtml/Admin_makesetTiming.asp", CookieHeader(cookie));
  ASSERT_TRUE(form);
  EXPECT_NE(form->body.find("<option value=\"4\" selected>星期三</option>"), std::string::npos);
  EXPECT_NE(form->body.find("<option value=\"6:30:00\" selected>6:30:00</option>"), std::string::npos);

  // The index generator page starts no run and leads back to the schedule, not to the poller.
  auto run = c.Get("/admin/makehtml/makeindex.asp", CookieHeader(cookie));
  ASSERT_TRUE(run);
  EXPECT_EQ(run->status, 200);
  EXPECT_NE(run->body.find("href=\"Admin_makesetTiming.asp\""), std::string::npos) << run->body;
  EXPECT_EQ(run->body.find("GoTiming"), std::string::npos);
  EXPECT_NE(run->body.find("Copyright &copy;"), std::string::npos);
}

// ---- The host under attack and bad input -----------------------------------------------------

namespace {

// The three headers every answer carries.
void ExpectSafetyHeaders(const std::string& head, const std::string& what) {
  EXPECT_NE(head.find("X-Content-Type-Options: nosniff\r\n"), std::string::npos) << what;
  EXPECT_NE(head.find("X-Frame-Options: SAMEORIGIN\r\n"), std::string::npos) << what;
  EXPECT_NE(head.find("Referrer-Policy: same-origin\r\n"), std::string::npos) << what;
}

std::string Get(int port, const std::string& path, const std::string& extra_headers = "") {
  return RawExchange(port, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                               "\r\nConnection: close\r\n" + extra_headers + "\r\n");
}

std::string Post(int port, const std::string& path, const std::string& type, const std::string& body,
                 const std::string& extra_headers = "") {
  return RawExchange(port, "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                               "\r\nConnection: close\r\nContent-Type: " + type + "\r\nContent-Length: " +
                               std::to_string(body.size()) + "\r\n" + extra_headers + "\r\n" + body);
}

const std::string kForm = "application/x-www-form-urlencoded";

qv::vb::Variant Scalar(const Site& site, const std::string& sql, const std::vector<qv::vb::Variant>& args = {}) {
  auto conn = std::make_shared<qv::ado::Connection>();
  conn->Open(SiteConfig::Load(SiteConfig::PathIn(site.root())).connstr);
  auto rs = conn->Execute(sql, args);
  qv::vb::Variant v = rs && !rs->Eof() ? rs->Get(0) : qv::vb::Variant();
  conn->Close();
  return v;
}

// Logs member `user` in; returns the session cookie.
std::string MemberSession(const Site& site, const std::string& user) {
  auto c = site.Client();
  return SessionCookieOf(c.Post("/login/login1.asp",
                                "username=" + user + "&password=" + std::string(kMemberPassword),
                                "application/x-www-form-urlencoded"));
}

}  // namespace

// The configuration, its copies and files of types a web site does not serve are never
// answered, wherever they stand; a site laid out by an older init is refused, not served.
TEST_P(HostHttp, NoSecretIsServed) {
  const std::string conf_text = [&] {
    std::ifstream in(SiteConfig::PathIn(site_->root()), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }();
  const char* copies[] = {"quelvarin.conf~", "quelvarin.conf.bak", "quelvarin.conf.old", "quelvarin.conf.orig",
                          "quelvarin.conf.save", "quelvarin.conf.1", ".quelvarin.conf.swp",
                          // A text file at the top of the document root is served (robots.txt);
                          // one below it is not.
                          "images/notes.txt", "site.bak", "dump.sql", "a.swp"};
  for (const char* name : copies) {
    WriteFile(site_->root() / name, conf_text);     // beside the configuration
    WriteFile(site_->docroot() / name, conf_text);  // dropped into the document root
  }
  for (const char* name : copies) {
    const std::string answer = Get(site_->port(), "/" + std::string(name));
    EXPECT_EQ(StatusOf(answer), 404) << name;
    EXPECT_EQ(answer.find("AdminCookieKey"), std::string::npos) << name;
  }
  EXPECT_EQ(StatusOf(Get(site_->port(), "/Error.html")), 200);

  // An older site: its static files stand beside the configuration.
  TempDir old;
  fs::copy_file(SiteConfig::PathIn(site_->root()), SiteConfig::PathIn(old.path()));
  WriteFile(old.path() / "Error.html", "<p>old</p>");
  HostSettings s;
  s.site = old.path();
  s.config = SiteConfig::Load(SiteConfig::PathIn(old.path()));
  s.pages_dir = site_->pages();
  try {
    HostServer refused(std::move(s));
    ADD_FAILURE() << "a site without a document root was served";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find((old.path() / "www").string()), std::string::npos) << e.what();
  }
}

// One body limit for every form encoding (a setting, 2 MB unless set), answered with the host's
// message page.
TEST_P(HostHttp, FormBodiesUpToTheBodyLimit) {
  // 1,000 Chinese characters, url-encoded: 9,000 bytes.
  std::string pad;
  for (int i = 0; i < 1000; ++i) pad += "%E4%B8%AD";
  const std::string body = "description=" + pad + "&username=admin&password=" + kAdminPassword;
  const std::string answer = Post(site_->port(), "/admin/login.asp", kForm, body);
  EXPECT_EQ(StatusOf(answer), 302) << answer.substr(0, 300);

  Site small(GetParam(), nullptr, {{"RequestBodyLimit", "4096"}});
  for (const std::string& type : {kForm, std::string("multipart/form-data; boundary=b")}) {
    const std::string over = Post(small.port(), "/admin/login.asp", type, body);
    EXPECT_EQ(StatusOf(over), 413) << type;
    EXPECT_NE(over.find("Content-Type: text/html; charset=utf-8"), std::string::npos) << type;
    EXPECT_NE(BodyOf(over).find("413"), std::string::npos) << type;
  }
  EXPECT_EQ(StatusOf(Post(small.port(), "/admin/login.asp", kForm,
                          std::string("username=admin&password=") + kAdminPassword)),
            302);
}

// At most 100 header fields; more, or a header over the byte limit, answer 431 at once.
TEST_P(HostHttp, HeaderFieldsAreCapped) {
  auto headers = [](int n) {
    std::string h;
    for (int i = 0; i < n; ++i) h += "X-F" + std::to_string(i) + ": v\r\n";
    return h;
  };
  // Host and Connection are two of the fields.
  EXPECT_EQ(StatusOf(Get(site_->port(), "/Error.html", headers(98))), 200);
  EXPECT_EQ(StatusOf(Get(site_->port(), "/Error.html", headers(99))), 431);
  const auto start = std::chrono::steady_clock::now();
  const std::string many = Get(site_->port(), "/admin/about/index.asp", headers(10000));
  EXPECT_EQ(StatusOf(many), 431);
  EXPECT_NE(many.find("<html>"), std::string::npos);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// More clients that send their requests slowly than there are workers: the others are served.
TEST_P(HostHttp, SlowClientsDoNotStarveOthers) {
  std::vector<int> slow;
  for (int i = 0; i < 200; ++i) {
    const int fd = OpenAndSend(site_->port(), "GET /Error.html HTTP/1.1\r\nHost: x\r\nX-Slow: 1\r\n");
    if (fd >= 0) slow.push_back(fd);
  }
  EXPECT_EQ(slow.size(), 200u);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // let the server take them all
  const auto start = std::chrono::steady_clock::now();
  auto c = site_->Client();
  c.set_read_timeout(3, 0);
  auto probe = c.Get("/Error.html");
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(probe);
  EXPECT_EQ(probe->status, 200);
  EXPECT_LT(took, std::chrono::seconds(1));
  for (int fd : slow) ::close(fd);
}

// One range: 206 with its Content-Range; several: the whole file once; none the file holds: 416.
TEST_P(HostHttp, RangesNeverMultiplyTheAnswer) {
  const std::string file = [&] {
    std::ifstream in(site_->docroot() / "Error.html", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }();
  const std::string size = std::to_string(file.size());
  std::string many = "bytes=0-";
  for (int i = 1; i < 400; ++i) many += ",0-";
  struct Case {
    std::string range;
    int status;
    std::string body;
    std::string content_range;
  } cases[] = {
      {many, 200, file, ""},
      {"bytes=0-10,20-30", 200, file, ""},
      {"bytes=2-5", 206, file.substr(2, 4), "bytes 2-5/" + size},
      {"bytes=10-", 206, file.substr(10), "bytes 10-" + std::to_string(file.size() - 1) + "/" + size},
      {"bytes=-3", 206, file.substr(file.size() - 3),
       "bytes " + std::to_string(file.size() - 3) + "-" + std::to_string(file.size() - 1) + "/" + size},
      {"bytes=0-999999", 206, file, "bytes 0-" + std::to_string(file.size() - 1) + "/" + size},
      {"bytes=" + size + "-", 416, "", "bytes */" + size},
  };
  for (const auto& k : cases) {
    const std::string answer = Get(site_->port(), "/Error.html", "Range: " + k.range + "\r\n");
    const std::string what = k.range.substr(0, 40);
    EXPECT_EQ(StatusOf(answer), k.status) << what;
    if (k.status != 416) {
      EXPECT_EQ(BodyOf(answer), k.body) << what;
    }
    if (k.content_range.empty()) {
      EXPECT_EQ(answer.find("Content-Range"), std::string::npos) << what;
    } else {
      EXPECT_NE(answer.find("Content-Range: " + k.content_range + "\r\n"), std::string::npos)
          << what << "\n"
          << answer.substr(0, 400);
    }
  }
}

// Cookieless requests for the verification-code picture cannot grow the sessions without bound;
// the anonymous ones go first, a member's session stays.
TEST_P(HostHttp, VerificationCodeSessionsAreBounded) {
  ASSERT_FALSE(site_->init().members.empty());
  Site site(GetParam(), nullptr, {{"MaxSessions", "50"}});
  const std::string member = MemberSession(site, site.init().members.front().first);
  ASSERT_FALSE(member.empty());
  auto c = site.Client();
  for (int i = 0; i < 400; ++i) {
    auto r = c.Get("/login/verifycode.asp");
    ASSERT_TRUE(r && r->status == 200) << i;
  }
  EXPECT_LE(site.sessions().size(), 50u);
  EXPECT_TRUE(site.sessions().Find(member.substr(member.find('=') + 1)));
}

// A POST whose Origin (or, without one, Referer) is not this site's own is refused with the
// permission page before any block runs.
TEST_P(HostHttp, ForeignPostsAreRefusedBeforeAnyBlock) {
  ASSERT_TRUE(qv::registry::FindByPagePath("/admin/about/index.asp"));
  const std::string cookie = site_->AdminCookie();
  ASSERT_FALSE(cookie.empty());
  const std::string own = "http://127.0.0.1:" + std::to_string(site_->port());
  const std::string other_port = "http://127.0.0.1:" + std::to_string(site_->port() + 1);
  const std::string row_count = "select count(*) from Qv_tarvoni_about where id=?";
  struct Case {
    std::string headers;
    bool refused;
  } cases[] = {
      {"Origin: " + other_port + "\r\n", true},
      {"Origin: http://evil.example\r\n", true},
      {"Origin: null\r\n", true},
      {"Origin: https://127.0.0.1:" + std::to_string(site_->port()) + "\r\n", true},
      {"Referer: " + other_port + "/productshow/offerdetail/detail.asp?id=1\r\n", true},
      {"Origin: " + other_port + "\r\nReferer: " + own + "/admin/about/index.asp\r\n", true},
      {"Origin: " + own + "\r\n", false},
      {"Referer: " + own + "/admin/about/index.asp\r\n", false},
      {"", false},  // not a browser's cross-site request
  };
  for (const auto& k : cases) {
    const auto id = Scalar(*site_, "select max(id) from Qv_tarvoni_about");
    ASSERT_FALSE(id.is_null()) << "the demo data has no about-us rows left";
    const std::string answer =
        Post(site_->port(), "/admin/about/index.asp", kForm, "selAnnounce=" + id.Text() + "&Submit=1",
             "Cookie: " + cookie + "\r\n" + k.headers);
    const int64_t left = Scalar(*site_, row_count, {id}).as_long();
    if (k.refused) {
      EXPECT_EQ(StatusOf(answer), 403) << k.headers;
      EXPECT_NE(BodyOf(answer).find("权限不足"), std::string::npos) << k.headers;
      EXPECT_EQ(left, 1) << k.headers;
    } else {
      EXPECT_EQ(StatusOf(answer), 200) << k.headers;
      EXPECT_EQ(left, 0) << k.headers;
    }
  }
  // The logins too: a foreign page cannot log a visitor in.
  const std::string login =
      Post(site_->port(), "/admin/login.asp", kForm, std::string("username=admin&password=") + kAdminPassword,
           "Origin: " + other_port + "\r\n");
  EXPECT_EQ(StatusOf(login), 403);
  EXPECT_EQ(login.find("Set-Cookie"), std::string::npos);
}

// The news list and the category order through the host: the list with its type options and
// rows; a move's values in a link move nothing; the move form posted from the site moves the
// category and answers with the redirect to the list.
TEST_P(HostHttp, NewsListAndCategoryOrderThroughTheHost) {
  ASSERT_TRUE(qv::registry::FindByPagePath("/admin/info/index.asp"));
  ASSERT_TRUE(qv::registry::FindByPagePath("/admin/Sort/Sortorder.asp"));
  const std::string cookie = "Cookie: " + site_->AdminCookie() + "\r\n";
  const std::string own = "Origin: http://127.0.0.1:" + std::to_string(site_->port()) + "\r\n";
  const std::string list = Get(site_->port(), "/admin/info/index.asp", cookie);
  EXPECT_EQ(StatusOf(list), 200);
  EXPECT_NE(BodyOf(list).find("<option value='1'>行业动态 类信息</option>"), std::string::npos);
  EXPECT_NE(BodyOf(list).find("<a href=\"edit.asp?newsid="), std::string::npos);

  const std::string orders = "select sortorder from Qv_Class_1 where sortid=?";
  const std::string link =
      Get(site_->port(), "/admin/Sort/Sortorder.asp?Action=DownOrder&sortid=1&sortorder=1&MoveNum=1", cookie);
  EXPECT_EQ(StatusOf(link), 200);
  EXPECT_NE(BodyOf(link).find("<a href=\"type.asp?sortid=1\">"), std::string::npos);
  EXPECT_EQ(Scalar(*site_, orders, {qv::vb::Variant(int32_t{1})}).as_long(), 1);

  const std::string moved = Post(site_->port(), "/admin/Sort/sortorder.asp?Action=DownOrder", kForm,
                                 "MoveNum=1&sortid=1&sortorder=1&Submit=%E4%BF%AE%E6%94%B9", cookie + own);
  EXPECT_EQ(StatusOf(moved), 302);
  EXPECT_NE(moved.find("sortorder.asp?Action=sortorder"), std::string::npos);
  EXPECT_EQ(Scalar(*site_, orders, {qv::vb::Variant(int32_t{1})}).as_long(), 2);
  EXPECT_EQ(Scalar(*site_, orders, {qv::vb::Variant(int32_t{2})}).as_long(), 1);
}

// The server cuts the connection of a member's save: right after its commit (the backend that
// stored the offer ends itself at its next statement, the host's read of the session after the
// page ran) the member gets the page's own answer, and the row is stored; inside the insert
// nothing is stored and the page says so, as for any failed save.
TEST_P(HostHttpPostgres, AConnectionCutAfterTheCommitKeepsThePagesAnswer) {
  const std::string member = MemberSession(*site_, site_->init().members.front().first);
  ASSERT_FALSE(member.empty());
  {
    auto db = site_->Db();
    db->ExecuteScript(
        "alter table qv_host_session rename to qv_host_session_rows;"
        "create function cut_if_marked() returns boolean language plpgsql volatile as $$ begin "
        "if current_setting('qv.cut', true) = 'yes' then perform pg_terminate_backend(pg_backend_pid()); end if; "
        "return true; end $$;"
        "create view qv_host_session as select * from qv_host_session_rows where cut_if_marked();"
        "create function cut_offer() returns trigger language plpgsql as $$ begin "
        "if NEW.showname = 'cut-after-commit' then perform set_config('qv.cut', 'yes', false); end if; "
        "if NEW.showname = 'cut-before-commit' then perform pg_terminate_backend(pg_backend_pid()); end if; "
        "return NEW; end $$;"
        "create trigger cut_offer after insert on info for each row execute function cut_offer()");
    db->Close();
  }
  const std::string own = "http://127.0.0.1:" + std::to_string(site_->port());
  const httplib::Headers headers = {{"Cookie", member}, {"Referer", own + "/member/index.asp"}};
  const struct {
    const char* subject;
    bool stored;
  } cases[] = {{"cut-after-commit", true}, {"cut-before-commit", false}, {"not-cut", true}};
  auto c = site_->Client();
  for (const auto& one : cases) {
    SCOPED_TRACE(one.subject);
    auto r = c.Post("/member/tradeinfo/save_info.asp", headers,
                    std::string("InfoType=mm&p_z_Z_Type=%E5%8D%96&p_z_Z_Subject=") + one.subject +
                        "&p_z_Z_RootCategory=1&p_z_Z_CategoryId1=11,111&p_z_Z_Details=d",
                    kForm);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body.find(qv::frame::kSaveFailedText) == std::string::npos, one.stored) << r->body;
    EXPECT_NE(r->body.find("返回会员中心"), std::string::npos) << r->body;  // the page, not an error page
    EXPECT_EQ(
        Scalar(*site_, "select count(*) from info where showname=?", {qv::vb::Variant(one.subject)}).as_long(),
        one.stored ? 1 : 0);
  }
}

// Another process ends the administrator's login (its row deleted by a session of its own) just
// after two requests that let him in, the second answering its check from memory: the next
// request refuses him, however soon it comes.
TEST_P(HostHttpPostgres, ALoginEndedByAnotherProcessIsRefusedFromTheNextRequestOn) {
  const std::string cookie = site_->AdminCookie();
  ASSERT_FALSE(cookie.empty());
  auto c = site_->Client();
  auto admitted = [&] {
    auto r = c.Get("/admin/about/index.asp", CookieHeader(cookie));
    EXPECT_TRUE(r && r->status == 200);
    return r && r->status == 200 && r->body.find(kUpLoginScript) == std::string::npos;
  };
  PGconn* other = qv::ado::testing::ConnectOutside(SiteConfig::Load(SiteConfig::PathIn(site_->root())).connstr);
  ASSERT_EQ(PQstatus(other), CONNECTION_OK) << PQerrorMessage(other);
  ASSERT_TRUE(admitted());
  ASSERT_TRUE(admitted());
  PGresult* res = PQexec(other, "delete from qv_host_admin_login");
  EXPECT_EQ(PQresultStatus(res), PGRES_COMMAND_OK) << PQerrorMessage(other);
  PQclear(res);
  PQfinish(other);
  EXPECT_FALSE(admitted());
  EXPECT_FALSE(admitted());
}

// A picture in a member's text that points at an action page: the administrator or member who
// views it sends a GET with the values, and nothing changes.
TEST_P(HostHttp, ViewingAForgedPictureChangesNothing) {
  ASSERT_TRUE(qv::registry::FindByPagePath("/admin/about/index.asp"));
  ASSERT_TRUE(qv::registry::FindByPagePath("/member/tradeinfo/save_info.asp"));
  ASSERT_FALSE(site_->init().members.empty());
  const std::string own = "http://127.0.0.1:" + std::to_string(site_->port());
  const std::string viewed = "Referer: " + own + "/productshow/offerdetail/detail.asp?id=1\r\n";
  // The administrator: <img src="/admin/about/index.asp?selAnnounce=N">.
  const std::string admin = site_->AdminCookie();
  const auto id = Scalar(*site_, "select max(id) from Qv_tarvoni_about");
  const std::string seen =
      Get(site_->port(), "/admin/about/index.asp?selAnnounce=" + id.Text(), "Cookie: " + admin + "\r\n" + viewed);
  EXPECT_EQ(StatusOf(seen), 200);
  EXPECT_EQ(Scalar(*site_, "select count(*) from Qv_tarvoni_about where id=?", {id}).as_long(), 1);

  // The member: <img src="/member/tradeinfo/save_info.asp?...">, an offer in his own name.
  const std::string member = MemberSession(*site_, site_->init().members.front().first);
  ASSERT_FALSE(member.empty());
  const std::string offer =
      "InfoType=mm&p_z_Z_Type=" + qv::web::UrlEncode("卖") +
      "&p_z_Z_Subject=forged&p_z_Z_RootCategory=1"
      "&p_z_Z_CategoryId1=11%2C111&p_z_Z_Keywords=x&p_z_Z_Details=forged&p_z_Z_OfferExpire=30"
      "&FeedbackFlag=1";
  const int64_t before = Scalar(*site_, "select count(*) from info").as_long();
  const std::string saved =
      Get(site_->port(), "/member/tradeinfo/save_info.asp?" + offer, "Cookie: " + member + "\r\n" + viewed);
  EXPECT_NE(StatusOf(saved), 0);
  EXPECT_EQ(Scalar(*site_, "select count(*) from info").as_long(), before);
  EXPECT_EQ(Scalar(*site_, "select count(*) from info where showname='forged'").as_long(), 0);
}

// The member logout, linked from the member bar and the member centre, ends the session: the
// old cookie opens the member centre no more, while another member's session goes on.
TEST_P(HostHttp, MemberLogoutEndsTheSession) {
  const std::string member = MemberSession(*site_, "demo");
  const std::string other = MemberSession(*site_, "demo");
  ASSERT_FALSE(member.empty() || other.empty());
  ASSERT_NE(member, other);
  auto c = site_->Client();
  const auto opens_centre = [&](const std::string& cookie) {
    auto r = c.Get("/member/productshow/add_product.asp", CookieHeader(cookie));
    EXPECT_TRUE(r);
    return r && r->status == 200 && r->body.find("当前会员：demo") != std::string::npos;
  };
  ASSERT_TRUE(opens_centre(member));
  for (const char* page : {"/member/index.asp", "/member/productshow/add_product.asp"}) {
    auto r = c.Get(page, CookieHeader(member));
    ASSERT_TRUE(r) << page;
    EXPECT_NE(r->body.find("href=\"/login/logout.asp\""), std::string::npos) << page;
  }
  auto out = c.Get("/login/logout.asp", CookieHeader(member));
  ASSERT_TRUE(out);
  EXPECT_EQ(out->status, 302);
  EXPECT_EQ(out->get_header_value("Location"), "/login/login1.asp");
  const std::string removed = out->get_header_value("Set-Cookie");
  EXPECT_EQ(removed.rfind(std::string(kSessionCookie) + "=;", 0), 0u) << removed;
  EXPECT_NE(removed.find("Max-Age=0"), std::string::npos) << removed;
  EXPECT_FALSE(opens_centre(member)) << "the store (on PostgreSQL the database) still has the session";
  auto bar = c.Get("/member/index.asp", CookieHeader(member));
  ASSERT_TRUE(bar);
  EXPECT_NE(bar->body.find("您还没有登录"), std::string::npos);
  EXPECT_EQ(bar->body.find("href=\"/login/logout.asp\" style"), std::string::npos) << "no logout in the bar";
  EXPECT_TRUE(opens_centre(other));
  // Without a session there is nothing to end: the same answer, and no session is made.
  auto again = c.Get("/login/logout.asp");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 302);
}

// A copied administrator cookie is worth nothing after its logout, nor after a new password.
TEST_P(HostHttp, LogoutAndNewPasswordRevokeTheCookie) {
  ASSERT_TRUE(qv::registry::FindByPagePath("/admin/about/index.asp"));
  auto c = site_->Client();
  auto logged_in = [&](const std::string& cookie) {
    auto list = c.Get("/admin/about/index.asp", CookieHeader(cookie));
    auto home = c.Get("/admin/login.asp", CookieHeader(cookie));
    EXPECT_TRUE(list && home);
    const bool list_open = list && list->body.find(kUpLoginScript) == std::string::npos;
    const bool home_open = home && home->body.find("/admin/logout.asp") != std::string::npos;
    EXPECT_EQ(list_open, home_open) << "the login page and the pages disagree";
    return list_open;
  };
  const std::string copied = site_->AdminCookie();
  const std::string other = site_->AdminCookie();
  ASSERT_TRUE(logged_in(copied));
  auto out = c.Get("/admin/logout.asp", CookieHeader(copied));
  ASSERT_TRUE(out);
  EXPECT_FALSE(logged_in(copied));
  // Another login of the same administrator lives on, until the password changes.
  if (other != copied) {
    EXPECT_TRUE(logged_in(other));
  }
  std::string codes;
  for (const auto& code : AllAdminPermissionCodes()) codes += (codes.empty() ? "" : ",") + code;
  qv::host::Accounts(SiteConfig::Load(SiteConfig::PathIn(site_->root())).connstr)
      .SetAdmin("admin", kAdminPassword, codes);
  EXPECT_FALSE(logged_in(other));
  EXPECT_TRUE(logged_in(site_->AdminCookie()));
}

// The administrator check asked again and again on one thread with one cookie text, as the
// requests of one kept-alive connection ask it: the cookie's time and its login are checked each
// time; a changed cookie, a refused one or another site's key is checked anew, and a refusal is
// never taken for a confirmed cookie afterwards.
TEST_P(HostHttp, ARepeatedCookieHasItsTimeAndLoginCheckedEachTime) {
  const SiteConfig config = SiteConfig::Load(SiteConfig::PathIn(site_->root()));
  SessionStore sessions;
  const Logins logins(config, sessions);
  const std::string cookie = site_->AdminCookie();
  ASSERT_FALSE(cookie.empty());
  auto request = [](const std::string& header) {
    HttpRequest req;
    req.method = "GET";
    req.headers = {{"Cookie", header}};
    return req;
  };
  auto admitted = [&](const Logins& l, const std::string& header) {
    return l.AdminOf(request(header)).Confirmed().has_value();
  };
  std::string tampered = cookie;  // the sign's last digit changed
  tampered.back() = tampered.back() == '0' ? '1' : '0';

  EXPECT_FALSE(admitted(logins, tampered));
  EXPECT_FALSE(admitted(logins, tampered));
  EXPECT_TRUE(admitted(logins, cookie));
  EXPECT_TRUE(admitted(logins, cookie));
  EXPECT_FALSE(admitted(logins, tampered));
  EXPECT_TRUE(admitted(logins, "lang=1; " + cookie));
  EXPECT_TRUE(admitted(logins, cookie));
  {
    // Past the default lifetime of eight hours, and back.
    const qv::vb::ScopedClock later(qv::vb::DateValue{qv::vb::Clock::Now().serial + 9.0 / 24});
    EXPECT_FALSE(logins.AdminOf(request(cookie)).cookie);
  }
  EXPECT_TRUE(admitted(logins, cookie));
  SiteConfig other_key = config;
  other_key.admin_cookie_key = std::string(64, 'a');
  const Logins other(other_key, sessions);
  EXPECT_FALSE(other.AdminOf(request(cookie)).cookie);
  EXPECT_TRUE(admitted(logins, cookie));

  // Revoked: still signed, no longer live, at once.
  HttpResponse out;
  Logins(config, sessions).AdminLogout(request(cookie), out);
  const Logins::AdminOfRequest after = logins.AdminOf(request(cookie));
  EXPECT_TRUE(after.cookie);
  EXPECT_FALSE(after.live);
}

// One check of the cookie and its login serves the whole request: the pages, the host's own pages
// and the bar agree on it. A login that ended before the request (logout, a new password) or was
// never recorded is refused everywhere, and no bar then names the administrator.
TEST_P(HostHttp, ThePagesAndTheBarFollowTheRequestsOneLoginCheck) {
  const SiteConfig config = SiteConfig::Load(SiteConfig::PathIn(site_->root()));
  auto c = site_->Client();
  const std::string never_recorded =
      "Velmarto=" +
      qv::frame::IssueAdminCookie(config.admin_cookie_key, "admin", "03,04,05", qv::frame::IssueTimeNow())
          .CookieValue();

  // Whether each address let the administrator in, from its answer.
  struct Address {
    const char* path;
    std::function<bool(const httplib::Result&)> let_in;
  } addresses[] = {
      {"/admin/about/index.asp",
       [](const httplib::Result& r) {
         return r->status == 200 && r->body.find(kUpLoginScript) == std::string::npos;
       }},
      {"/admin/index.asp", [](const httplib::Result& r) { return r->status == 200; }},
      {"/admin/login.asp",
       [](const httplib::Result& r) { return r->body.find("href=\"/admin/logout.asp\"") != std::string::npos; }},
      {"/admin/ad/list.asp", [](const httplib::Result& r) { return r->status == 200; }},
  };
  auto run = [&](const char* what, const std::string& cookie, bool admitted) {
    for (const Address& a : addresses) {
      auto r = cookie.empty() ? c.Get(a.path) : c.Get(a.path, CookieHeader(cookie));
      ASSERT_TRUE(r) << what << " " << a.path;
      EXPECT_EQ(a.let_in(r), admitted) << what << " " << a.path;
      // The bar names the administrator exactly where the check let him in (a refusal's login
      // script and a redirect carry no bar at all).
      EXPECT_EQ(r->body.find("当前管理员：admin") != std::string::npos, admitted) << what << " " << a.path;
      if (admitted) {
        EXPECT_EQ(r->body.find("您还没有登录"), std::string::npos) << what << " " << a.path;
      }
    }
  };
  run("no cookie", "", false);
  run("signed by the site, its login never recorded", never_recorded, false);
  const std::string cookie = site_->AdminCookie();
  ASSERT_FALSE(cookie.empty());
  run("a live login", cookie, true);
  ASSERT_TRUE(c.Get("/admin/logout.asp", CookieHeader(cookie)));
  run("logged out before the request", cookie, false);
  // A new password ends every login of the administrator.
  const std::string again = site_->AdminCookie();
  run("a live login again", again, true);
  std::string codes;
  for (const auto& code : AllAdminPermissionCodes()) codes += (codes.empty() ? "" : ",") + code;
  Accounts(config.connstr).SetAdmin("admin", kAdminPassword, codes);
  run("its password changed before the request", again, false);
}

// The error log keeps its line format and is rotated at its size limit, one older copy kept.
TEST_P(HostHttp, ErrorLogIsRotatedAtItsLimit) {
  Site site(GetParam(), nullptr, {{"ErrorLogLimit", "2000"}});
  fs::remove(site.pages() / "hosttest" / "Contract.asp");  // every block runs; block 2 fails
  auto c = site.Client();
  for (int i = 0; i < 60; ++i) ASSERT_TRUE(c.Get("/hosttest/contract.asp?stop=end"));
  const fs::path older = site.log().string() + ".1";
  ASSERT_TRUE(fs::exists(site.log()));
  ASSERT_TRUE(fs::exists(older));
  EXPECT_LE(fs::file_size(site.log()), 2000u);
  EXPECT_LE(fs::file_size(older), 2000u);
  std::ifstream in(older, std::ios::binary);
  std::string lines((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(lines.find("    \\hosttest\\contract.asp, Velmarto2: Type mismatch\r\n"), std::string::npos);
  EXPECT_EQ(lines.substr(lines.size() - 2), "\r\n");  // whole lines only
}

// Failed logins lock the name and the address for a while: the right password after a guessing
// loop is refused with the same answer as a wrong one (the name asks for the code by now; known
// and unknown names, and the lock itself: below, behind a proxy).
TEST_P(HostHttp, PasswordGuessingIsSlowedDown) {
  auto c = site_->Client();
  auto login = [&](const std::string& user, const std::string& password) {
    return c.Post("/admin/login.asp", "username=" + user + "&password=" + password,
                  "application/x-www-form-urlencoded");
  };
  std::string last_wrong;
  for (int i = 0; i < 15; ++i) {
    auto r = login("admin", "guess" + std::to_string(i));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    last_wrong = r->body;
  }
  auto right = login("admin", kAdminPassword);
  ASSERT_TRUE(right);
  EXPECT_EQ(right->status, 200);
  EXPECT_FALSE(right->has_header("Set-Cookie"));
  EXPECT_EQ(right->body, last_wrong);
}

// ---- Behind a proxy: the client's address, the public origin, the login throttle -----------

namespace {

// The value of the first header `name` of a raw answer's head, "" when there is none.
std::string HeaderOf(const std::string& answer, const std::string& name) {
  const std::string head = answer.substr(0, answer.find("\r\n\r\n") + 2);
  const std::size_t at = head.find("\r\n" + name + ": ");
  if (at == std::string::npos) return "";
  const std::size_t from = at + name.size() + 4;
  return head.substr(from, head.find("\r\n", from) - from);
}

// A login POST from behind the proxy at 127.0.0.1 for the client `client`, with the site's own
// origin; `cookie` and `extra` are sent when not empty.
std::string LoginFrom(int port, const std::string& path, const std::string& client, const std::string& body,
                      const std::string& cookie = "") {
  std::string headers =
      "Origin: http://127.0.0.1:" + std::to_string(port) + "\r\nX-Forwarded-For: " + client + "\r\n";
  if (!cookie.empty()) headers += "Cookie: " + cookie + "\r\n";
  return Post(port, path, kForm, body, headers);
}

// The code the verification picture of session `cookie` ("QVSESSIONID=...") shows.
std::string SafeCodeOf(Site& site, const std::string& cookie) {
  auto entry = site.sessions().Find(cookie.substr(cookie.find('=') + 1));
  if (!entry) return "";
  std::lock_guard<std::mutex> lock(entry->lock);
  auto it = entry->values.find("SafeCode");
  return it == entry->values.end() ? "" : it->second.Text();
}

}  // namespace

// A peer that is not a trusted proxy cannot name another client, scheme or host: its forwarded
// headers change neither the address the pages, the log and the throttle see nor the origin a
// POST is checked against, and its cookies are not marked for https only.
TEST_P(HostHttp, AnUntrustedPeersForwardedHeadersChangeNothing) {
  std::ostringstream log;
  {
    Site site(GetParam(), &log);
    const int port = site.port();
    const std::string forged = "X-Forwarded-For: 198.51.100.7\r\nForwarded: for=198.51.100.8;proto=https\r\n"
                               "X-Forwarded-Proto: https\r\nX-Forwarded-Host: www.example.com\r\n";
    EXPECT_NE(BodyOf(Get(port, "/hosttest/contract.asp?show=address", forged)).find("<127.0.0.1|127.0.0.1>"),
              std::string::npos);
    const std::string login = std::string("username=admin&password=") + kAdminPassword;
    for (const char* origin : {"https://www.example.com", "http://www.example.com", "https://127.0.0.1:"}) {
      std::string o = origin;
      if (o.ends_with(":")) o += std::to_string(port);
      EXPECT_EQ(StatusOf(Post(port, "/admin/login.asp", kForm, login, forged + "Origin: " + o + "\r\n")), 403)
          << o;
    }
    const std::string in = Post(port, "/admin/login.asp", kForm, login,
                                forged + "Origin: http://127.0.0.1:" + std::to_string(port) + "\r\n");
    EXPECT_EQ(StatusOf(in), 302);
    EXPECT_EQ(HeaderOf(in, "Set-Cookie").find("Secure"), std::string::npos) << HeaderOf(in, "Set-Cookie");
  }
  EXPECT_NE(log.str().find("127.0.0.1 GET /hosttest/contract.asp 200 "), std::string::npos) << log.str();
  EXPECT_EQ(log.str().find("198.51.100."), std::string::npos) << log.str();
}

// From a trusted proxy, the client is the rightmost forwarded address that is not a trusted
// proxy: the pages, the access log and the per-address cap see it; the forwarded scheme and host
// make the origin a POST must come from, and an https scheme marks every cookie Secure.
TEST_P(HostHttp, ATrustedProxyNamesTheClientItsSchemeAndHost) {
  std::ostringstream log;
  {
    Site site(GetParam(), &log, {{"TrustedProxies", "127.0.0.1, 10.0.0.0/8"}, {"MaxConnectionsPerAddress", "1"}});
    const int port = site.port();
    const struct {
      const char* headers;
      const char* client;
    } addresses[] = {
        {"X-Forwarded-For: 192.0.2.66, 198.51.100.7\r\n", "198.51.100.7"},
        {"X-Forwarded-For: 198.51.100.7, 10.1.1.1\r\n", "198.51.100.7"},
        {"Forwarded: for=\"[2001:db8::5]:4711\";proto=https\r\n", "2001:db8::5"},
        {"", "127.0.0.1"},
    };
    for (const auto& a : addresses) {
      const std::string expected = std::string("<") + a.client + "|" + a.client + ">";
      EXPECT_NE(BodyOf(Get(port, "/hosttest/contract.asp?show=address", a.headers)).find(expected),
                std::string::npos)
          << a.headers;
    }

    const std::string login = std::string("username=admin&password=") + kAdminPassword;
    const std::string shop = "X-Forwarded-For: 198.51.100.7\r\nX-Forwarded-Host: shop.example\r\n";
    const struct {
      std::string headers;
      int status;
    } posts[] = {
        {shop + "X-Forwarded-Proto: https\r\nOrigin: https://shop.example\r\n", 302},
        {shop + "X-Forwarded-Proto: https\r\nOrigin: http://shop.example\r\n", 403},
        {shop + "X-Forwarded-Proto: https\r\nOrigin: https://evil.example\r\n", 403},
        {shop + "Origin: http://shop.example\r\n", 302},
        {shop + "Origin: http://127.0.0.1:" + std::to_string(port) + "\r\n", 403},
    };
    for (const auto& p : posts) {
      const std::string answer = Post(port, "/admin/login.asp", kForm, login, p.headers);
      EXPECT_EQ(StatusOf(answer), p.status) << p.headers;
      if (p.status != 302) continue;
      const bool https = p.headers.find("Proto: https") != std::string::npos;
      EXPECT_EQ(HeaderOf(answer, "Set-Cookie").ends_with("; Secure"), https) << HeaderOf(answer, "Set-Cookie");
    }

    // A client holds one connection while its request runs: with a cap of one, its second
    // request waits for nothing and is refused, another client is served, and the proxy's own
    // connections are never counted.
    // The held request is a head whose body never comes; it is given a moment to be read first.
    const std::string unfinished =
        "POST /login/login1.asp HTTP/1.1\r\nHost: x\r\nX-Forwarded-For: 198.51.100.9\r\n"
        "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 10\r\n\r\n";
    int held = -1;
    std::string second;
    for (int i = 0; i < 20 && StatusOf(second) != 503; ++i) {
      if (held >= 0) ::close(held);
      held = OpenAndSend(port, unfinished);
      ASSERT_GE(held, 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(50 * (i + 1)));
      second = Get(port, "/Error.html", "X-Forwarded-For: 198.51.100.9\r\n");
    }
    EXPECT_EQ(StatusOf(second), 503) << second;
    EXPECT_EQ(StatusOf(Get(port, "/Error.html", "X-Forwarded-For: 198.51.100.10\r\n")), 200);
    ::close(held);
    std::string after;
    for (int i = 0; i < 100 && StatusOf(after) != 200; ++i) {
      after = Get(port, "/Error.html", "X-Forwarded-For: 198.51.100.9\r\n");
      if (StatusOf(after) != 200) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(StatusOf(after), 200) << "the client's count was not given back";
  }
  EXPECT_NE(log.str().find("198.51.100.7 GET /hosttest/contract.asp 200 "), std::string::npos) << log.str();
  EXPECT_NE(log.str().find("2001:db8::5 GET /hosttest/contract.asp 200 "), std::string::npos) << log.str();
  EXPECT_NE(log.str().find("198.51.100.9 GET /Error.html 503 "), std::string::npos) << log.str();
}

// With a public origin set, a POST must come from it, whatever the request addresses, and the
// cookies of an https origin are sent over https only.
TEST_P(HostHttp, APublicOriginIsTheOriginPostsMustComeFrom) {
  Site site(GetParam(), nullptr, {{"PublicOrigin", "https://www.example.com"}});
  const int port = site.port();
  const std::string login = std::string("username=admin&password=") + kAdminPassword;
  const struct {
    std::string origin;
    int status;
  } posts[] = {
      {"Origin: https://www.example.com\r\n", 302},
      {"Origin: https://WWW.example.com:443\r\n", 302},
      {"Referer: https://www.example.com/admin/login.asp\r\n", 302},
      {"Origin: http://www.example.com\r\n", 403},
      {"Origin: https://www.example.com:8443\r\n", 403},
      {"Origin: http://127.0.0.1:" + std::to_string(port) + "\r\n", 403},  // the address it is reached at
  };
  for (const auto& p : posts) {
    const std::string answer = Post(port, "/admin/login.asp", kForm, login, p.origin);
    EXPECT_EQ(StatusOf(answer), p.status) << p.origin;
    if (p.status == 302) {
      EXPECT_TRUE(HeaderOf(answer, "Set-Cookie").ends_with("; Secure")) << p.origin;
    }
  }
  const std::string picture = Get(port, "/login/verifycode.asp");
  EXPECT_TRUE(HeaderOf(picture, "Set-Cookie").ends_with("; Secure")) << HeaderOf(picture, "Set-Cookie");
}

// The throttle behind a proxy, where every request comes from one peer: a stranger's guesses at
// a made-up name lock only that stranger; guesses at the administrator's name from many addresses
// make the form ask for the verification code, and the right password with the right code gets
// in; a locked answer takes as long as a refused password.
TEST_P(HostHttp, GuessingBehindAProxyLocksTheGuesserNotTheAdministrator) {
  Site site(GetParam(), nullptr, {{"TrustedProxies", "127.0.0.1"}});
  const int port = site.port();
  const std::string wrong_page =
      BodyOf(LoginFrom(port, "/admin/login.asp", "192.0.2.99", "username=x&password=y"));
  ASSERT_NE(wrong_page.find("用户名或密码错误"), std::string::npos);
  ASSERT_EQ(wrong_page.find("Verifycode"), std::string::npos);

  // Five wrong passwords for a made-up name from one client, then its sixth try is locked.
  auto elapsed = [](auto&& call) {
    const auto start = std::chrono::steady_clock::now();
    call();
    return std::chrono::steady_clock::now() - start;
  };
  auto fastest_refused = std::chrono::steady_clock::duration::max();
  for (int i = 0; i < 5; ++i) {
    std::string answer;
    fastest_refused = std::min(fastest_refused, elapsed([&] {
                                 answer = LoginFrom(port, "/admin/login.asp", "192.0.2.1",
                                                    "username=nobody&password=g" + std::to_string(i));
                               }));
    EXPECT_EQ(StatusOf(answer), 200);
  }
  std::string locked;
  const auto locked_took = elapsed([&] {
    locked =
        LoginFrom(port, "/admin/login.asp", "192.0.2.1", std::string("username=admin&password=") + kAdminPassword);
  });
  EXPECT_EQ(StatusOf(locked), 200) << "the locked client got in";
  EXPECT_EQ(BodyOf(locked), wrong_page);
  EXPECT_GE(locked_took * 2, fastest_refused) << "a locked answer is told by its speed";
  // The administrator, from another client behind the same proxy, is not locked out.
  EXPECT_EQ(StatusOf(LoginFrom(port, "/admin/login.asp", "192.0.2.2",
                               std::string("username=admin&password=") + kAdminPassword)),
            302);

  // Guesses at one name from many clients: the form asks for the code, for a known and an
  // unknown name alike, and the right password alone no longer gets in.
  std::string asked_admin, asked_unknown;
  for (int i = 0; i < 5; ++i) {
    const std::string from = "192.0.2." + std::to_string(10 + i);
    asked_admin = BodyOf(LoginFrom(port, "/admin/login.asp", from, "username=admin&password=g"));
    asked_unknown = BodyOf(LoginFrom(port, "/admin/login.asp", from, "username=ghost&password=g"));
    EXPECT_EQ(asked_admin.find("name=\"Verifycode\"") != std::string::npos, i == 4) << i;
  }
  EXPECT_EQ(asked_admin, asked_unknown);
  EXPECT_NE(asked_admin.find("<img src=\"/login/verifycode.asp\""), std::string::npos);
  const std::string right = std::string("username=admin&password=") + kAdminPassword;
  const std::string without_code = LoginFrom(port, "/admin/login.asp", "192.0.2.30", right);
  EXPECT_EQ(StatusOf(without_code), 200);
  EXPECT_NE(BodyOf(without_code).find("name=\"Verifycode\""), std::string::npos);

  // The picture gives the code to the session; a wrong code is refused and spends it, the
  // right one lets the right password in.
  const std::string picture = Get(port, "/login/verifycode.asp", "X-Forwarded-For: 192.0.2.30\r\n");
  const std::string set = HeaderOf(picture, "Set-Cookie");
  const std::string cookie = set.substr(0, set.find(';'));
  const std::string code = SafeCodeOf(site, cookie);
  ASSERT_FALSE(code.empty());
  const std::string other = code == "1" ? "2" : "1";
  const std::string wrong_code =
      LoginFrom(port, "/admin/login.asp", "192.0.2.30", right + "&Verifycode=" + other, cookie);
  EXPECT_EQ(StatusOf(wrong_code), 200);
  EXPECT_NE(BodyOf(wrong_code).find("对不起，请您正确输入验证码！"), std::string::npos);
  EXPECT_EQ(SafeCodeOf(site, cookie), "") << "a code may be tried once";
  EXPECT_EQ(StatusOf(LoginFrom(port, "/admin/login.asp", "192.0.2.30", right + "&Verifycode=" + code, cookie)),
            200)
      << "the spent code still let the login in";
  Get(port, "/login/verifycode.asp", "X-Forwarded-For: 192.0.2.30\r\nCookie: " + cookie + "\r\n");
  const std::string fresh = SafeCodeOf(site, cookie);
  EXPECT_EQ(StatusOf(LoginFrom(port, "/admin/login.asp", "192.0.2.30", right + "&Verifycode=" + fresh, cookie)),
            302);

  // The member login keeps the same rules.
  const std::string member = site.init().members.front().first;
  for (int i = 0; i < 5; ++i) {
    LoginFrom(port, "/login/login1.asp", "192.0.2." + std::to_string(40 + i),
              "username=" + member + "&password=g");
  }
  const std::string member_right = "username=" + member + "&password=" + kMemberPassword;
  EXPECT_EQ(BodyOf(LoginFrom(port, "/login/login1.asp", "192.0.2.50", member_right)).find("登录成功"),
            std::string::npos);
  Get(port, "/login/verifycode.asp", "X-Forwarded-For: 192.0.2.50\r\nCookie: " + cookie + "\r\n");
  const std::string member_code = SafeCodeOf(site, cookie);
  EXPECT_NE(BodyOf(LoginFrom(port, "/login/login1.asp", "192.0.2.50", member_right + "&Verifycode=" + member_code,
                             cookie))
                .find("登录成功"),
            std::string::npos);
}

// Every answer carries the three safety headers: pages, static files, the host's own pages,
// refusals of the transport.
TEST_P(HostHttp, EveryAnswerCarriesTheSafetyHeaders) {
  const int port = site_->port();
  const std::pair<std::string, std::string> answers[] = {
      {"a page", Get(port, "/hosttest/contract.asp")},
      {"a static file", Get(port, "/Error.html")},
      {"the login page", Get(port, "/admin/login.asp")},
      {"a missing file", Get(port, "/missing.html")},
      {"a method not allowed",
       RawExchange(port, "PUT /x HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: 0\r\n\r\n")},
      {"a request that does not parse", RawExchange(port, "GET / HTTP/1.1\r\nHost x\r\n\r\n")},
  };
  for (const auto& [what, answer] : answers) {
    ASSERT_NE(StatusOf(answer), 0) << what;
    ExpectSafetyHeaders(answer.substr(0, answer.find("\r\n\r\n") + 2), what);
  }
}

// A page that sets one of the safety headers itself gets the host's value in its place, once and
// after the page's own headers, as one that sets none gets them.
TEST_P(HostHttp, APagesOwnSafetyHeaderIsReplacedByTheHosts) {
  const std::string framed = Get(site_->port(), "/hosttest/contract.asp?show=framed");
  const std::string head = framed.substr(0, framed.find("\r\n\r\n") + 2);
  EXPECT_EQ(head.find("DENY"), std::string::npos) << head;
  EXPECT_EQ(head.find("x-frame-options"), std::string::npos) << head;
  const std::size_t page = head.find("X-Page: kept\r\n");
  const std::size_t safety = head.find(
      "X-Content-Type-Options: nosniff\r\nX-Frame-Options: SAMEORIGIN\r\nReferrer-Policy: same-origin\r\n");
  ASSERT_NE(page, std::string::npos) << head;
  ASSERT_NE(safety, std::string::npos) << head;
  EXPECT_LT(page, safety) << head;
  EXPECT_EQ(head.find("X-Frame-Options", safety + 40), std::string::npos) << "twice: " << head;
}

// A page's own Content-Type is the answer's, the last one it set, sent once; its other headers go
// out as it set them.
TEST_P(HostHttp, APagesOwnContentTypeIsTheLastItSet) {
  const std::string typed = Get(site_->port(), "/hosttest/contract.asp?show=typed");
  const std::string head = typed.substr(0, typed.find("\r\n\r\n") + 2);
  EXPECT_EQ(StatusOf(typed), 200) << head;
  EXPECT_NE(head.find("\r\nX-Page: typed\r\n"), std::string::npos) << head;
  const std::size_t type = head.find("\r\nContent-Type: text/xml; charset=utf-8\r\n");
  ASSERT_NE(type, std::string::npos) << head;
  EXPECT_EQ(head.find("text/plain"), std::string::npos) << head;
  EXPECT_EQ(head.find("Content-Type: ", type + 3), std::string::npos) << "twice: " << head;
  EXPECT_EQ(head.find("content-type"), std::string::npos) << head;
}

// Only form encodings are parsed as forms, in any letter case; the number of fields is capped
// (a setting, 1,000 unless set).
TEST_P(HostHttp, FormsAreFormEncodingsOnlyAndTheirFieldsAreCapped) {
  const std::string credentials = std::string("username=admin&password=") + kAdminPassword;
  const int port = site_->port();
  EXPECT_EQ(StatusOf(Post(port, "/admin/login.asp", "text/plain", credentials)), 200);
  EXPECT_EQ(StatusOf(Post(port, "/admin/login.asp", "", credentials)), 200);
  EXPECT_EQ(StatusOf(Post(port, "/admin/login.asp", "Application/X-WWW-Form-Urlencoded", credentials)), 302);
  const std::string multipart = "--b\r\nContent-Disposition: form-data; name=\"username\"\r\n\r\nadmin\r\n"
                                "--b\r\nContent-Disposition: form-data; name=\"password\"\r\n\r\n" +
                                std::string(kAdminPassword) + "\r\n--b--\r\n";
  EXPECT_EQ(StatusOf(Post(port, "/admin/login.asp", "Multipart/Form-Data; boundary=b", multipart)), 302);
  EXPECT_EQ(StatusOf(Post(port, "/admin/login.asp", "MULTIPART/FORM-DATA; BOUNDARY=\"b\"", multipart)), 302);

  auto fields = [](int n) {
    std::string body;
    for (int i = 0; i < n; ++i) body += "f" + std::to_string(i) + "=1&";
    return body;
  };
  EXPECT_EQ(StatusOf(Post(port, "/admin/login.asp", kForm, fields(998) + credentials)), 302);
  const std::string over = Post(port, "/admin/login.asp", kForm, fields(999) + credentials);
  EXPECT_EQ(StatusOf(over), 413);
  EXPECT_NE(BodyOf(over).find("<html>"), std::string::npos);
  std::string parts;
  for (int i = 0; i < 1001; ++i) parts += "--b\r\nContent-Disposition: form-data; name=\"f\"\r\n\r\n1\r\n";
  EXPECT_EQ(StatusOf(Post(port, "/admin/login.asp", "multipart/form-data; boundary=b", parts + "--b--\r\n")), 413);

  Site few(GetParam(), nullptr, {{"MaxFormFields", "3"}});
  EXPECT_EQ(StatusOf(Post(few.port(), "/admin/login.asp", kForm, "a=1&b=1&" + credentials)), 413);
  EXPECT_EQ(StatusOf(Post(few.port(), "/admin/login.asp", kForm, credentials)), 302);
}

// A field that fails outside the script errors, between blocks that may have stored rows, is
// passed over as a script error is: the page's answer goes out without it (no 500, no detail
// of the fault), and the visitor's next request in the same session is answered: the session
// lock was released.
TEST_P(HostHttp, AFieldThatThrowsLeavesThePagesAnswerAndReleasesItsSession) {
  auto c = site_->Client();
  c.set_read_timeout(5, 0);
  const std::string cookie = SessionCookieOf(c.Get("/login/verifycode.asp"));
  ASSERT_FALSE(cookie.empty());
  auto thrown = c.Get("/hosttest/contract.asp?stop=throw", CookieHeader(cookie));
  ASSERT_TRUE(thrown);
  EXPECT_EQ(thrown->status, 200);
  EXPECT_NE(thrown->body.find("<p>[1]||[4]|"), std::string::npos) << thrown->body;
  EXPECT_EQ(thrown->body.find("a fault outside"), std::string::npos);  // no detail in the page
  auto next = c.Get("/login/verifycode.asp", CookieHeader(cookie));
  ASSERT_TRUE(next);
  EXPECT_EQ(next->status, 200);
  EXPECT_TRUE(SessionCookieOf(next).empty());  // the same session, not a new one
}

// A host page file that the host cannot take is a fault it answers as one, not a page.
TEST_P(HostHttp, BrokenHostPageIsAnErrorNotAPage) {
  WriteFile(site_->pages() / "forms" / "broken.asp", "<form><% unclosed");
  auto c = site_->Client();
  auto r = c.Get("/forms/broken.asp");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 500);
}

// ---- The connections ---------------------------------------------------------------------

namespace {

// True when the server closed `fd` within `within` (reading what it sent before).
bool ClosedWithin(int fd, std::chrono::milliseconds within) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(within.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((within.count() % 1000) * 1000);
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  char buf[4096];
  for (;;) {
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n == 0) return true;
    if (n < 0) return errno == ECONNRESET;
  }
}

// A transport on a free port of 127.0.0.1 that answers every request with "ok".
class Transport {
 public:
  explicit Transport(TransportLimits limits)
      : http_(
            limits,
            [](const HttpRequest& req, HttpResponse& res) { res.SetContent(200, "ok:" + req.body, "text/plain"); },
            [](int status, const HttpRequest&, HttpResponse& res) {
              res.SetContent(status, "refused", "text/plain");
            }) {
    port_ = http_.Bind("127.0.0.1", 0);
    thread_ = std::thread([this] { http_.Serve(); });
    for (int i = 0; i < 500 && !http_.IsRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ~Transport() {
    http_.Stop();
    thread_.join();
  }
  int port() const { return port_; }

 private:
  HttpTransport http_;
  int port_ = -1;
  std::thread thread_;
};

}  // namespace

// A request that has not arrived by its deadline is cut: the header within the header deadline,
// the body within a time in proportion to its length.
TEST(HostTransport, RequestsThatDoNotArriveInTimeAreCut) {
  TransportLimits limits;
  limits.header_deadline = std::chrono::milliseconds(300);
  limits.body_deadline_base = std::chrono::milliseconds(300);
  limits.body_min_rate = 1000;  // bytes a second
  Transport t(limits);
  // A header sent a line at a time, each within any idle time-out, but never finished.
  const int head = OpenAndSend(t.port(), "GET / HTTP/1.1\r\n");
  ASSERT_GE(head, 0);
  for (int i = 0; i < 3; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::send(head, "X-A: b\r\n", 8, MSG_NOSIGNAL);
  }
  EXPECT_TRUE(ClosedWithin(head, std::chrono::milliseconds(1500)));
  ::close(head);
  // A 1,000-byte body has 300 ms + 1 s; one sent half is cut after that.
  const int body =
      OpenAndSend(t.port(), "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 1000\r\n\r\n" + std::string(500, 'a'));
  ASSERT_GE(body, 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(ClosedWithin(body, std::chrono::milliseconds(3000)));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
  ::close(body);
  // A request that arrives whole in time is answered.
  const std::string answer =
      RawExchange(t.port(), "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\nConnection: close\r\n\r\nabc");
  EXPECT_EQ(StatusOf(answer), 200);
  EXPECT_EQ(BodyOf(answer), "ok:abc");
}

// One client address holds at most its share of connections; a further one is closed at once,
// and others of the address are served again once its connections close.
TEST(HostTransport, ConnectionsPerAddressAreCapped) {
  TransportLimits limits;
  limits.max_connections_per_address = 3;
  Transport t(limits);
  std::vector<int> held;
  for (int i = 0; i < 3; ++i) held.push_back(OpenAndSend(t.port(), "GET / HTTP/1.1\r\n"));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const int fourth = OpenAndSend(t.port(), "GET / HTTP/1.1\r\nHost: x\r\n\r\n");
  ASSERT_GE(fourth, 0);
  EXPECT_TRUE(ClosedWithin(fourth, std::chrono::milliseconds(1000)));
  ::close(fourth);
  for (int fd : held) ::close(fd);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(StatusOf(RawExchange(t.port(), "GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")), 200);
}

namespace {

// One whole answer read from the open connection `fd` (head and Content-Length bytes of body);
// what came within 5 s when it is not whole.
std::string ReadAnswer(int fd) {
  timeval tv{};
  tv.tv_sec = 5;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  return ReadWholeAnswer(fd);
}

// Requests held by their worker until the test lets them all go.
class Gate {
 public:
  void Wait() {
    std::unique_lock<std::mutex> lock(mu_);
    ++waiting_;
    cv_.notify_all();
    cv_.wait(lock, [&] { return open_; });
  }
  // True once `n` requests are held (within 5 s).
  bool Holds(int n) {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, std::chrono::seconds(5), [&] { return waiting_ >= n; });
  }
  void Open() {
    std::lock_guard<std::mutex> lock(mu_);
    open_ = true;
    cv_.notify_all();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  int waiting_ = 0;
  bool open_ = false;
};

}  // namespace

// Connections spread over several I/O threads, with fewer workers than threads: each is
// answered; while two workers hold requests the third runs the requests of every connection,
// whichever I/O thread carries it; a stop closes the idle connections at once and answers the
// held requests with "Connection: close" before Serve returns.
TEST(HostTransport, ConnectionsOnEveryIoThreadAreAnsweredAndStopped) {
  TransportLimits limits;
  limits.io_threads = 4;
  limits.workers = 3;
  Gate gate;
  HttpTransport http(
      limits,
      [&](const HttpRequest& req, HttpResponse& res) {
        if (req.path == "/held") gate.Wait();
        res.SetContent(200, "ok:" + req.path, "text/plain");
      },
      [](int status, const HttpRequest&, HttpResponse& res) { res.SetContent(status, "refused", "text/plain"); });
  const int port = http.Bind("127.0.0.1", 0);
  ASSERT_GT(port, 0);
  std::atomic<bool> served{false};
  std::thread serving([&] {
    http.Serve();
    served = true;
  });
  for (int i = 0; i < 500 && !http.IsRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));

  // Eight connections, given to the I/O threads in turn: each answered, and kept open.
  std::vector<int> fds;
  for (int i = 0; i < 8; ++i) {
    const int fd = OpenAndSend(port, "GET /a" + std::to_string(i) + " HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_GE(fd, 0);
    fds.push_back(fd);
    const std::string answer = ReadAnswer(fd);
    EXPECT_EQ(StatusOf(answer), 200) << i;
    EXPECT_EQ(BodyOf(answer), "ok:/a" + std::to_string(i));
  }
  for (int i : {0, 1}) ::send(fds[i], "GET /held HTTP/1.1\r\nHost: x\r\n\r\n", 32, MSG_NOSIGNAL);
  ASSERT_TRUE(gate.Holds(2));
  for (int round = 0; round < 2; ++round) {
    for (int i = 2; i < 8; ++i) {
      const std::string path = "/b" + std::to_string(i);
      const std::string request = "GET " + path + " HTTP/1.1\r\nHost: x\r\n\r\n";
      ::send(fds[i], request.data(), request.size(), MSG_NOSIGNAL);
      const std::string answer = ReadAnswer(fds[i]);
      EXPECT_EQ(StatusOf(answer), 200) << i;
      EXPECT_EQ(BodyOf(answer), "ok:" + path);
    }
  }

  http.Stop();
  for (int i = 2; i < 8; ++i) EXPECT_TRUE(ClosedWithin(fds[i], std::chrono::milliseconds(2000))) << i;
  EXPECT_FALSE(served);  // the held requests are still to be answered
  gate.Open();
  for (int i : {0, 1}) {
    const std::string answer = ReadAnswer(fds[i]);
    EXPECT_EQ(StatusOf(answer), 200) << i;
    EXPECT_NE(answer.find("\r\nConnection: close\r\n"), std::string::npos) << answer;
    EXPECT_EQ(BodyOf(answer), "ok:/held");
    EXPECT_TRUE(ClosedWithin(fds[i], std::chrono::milliseconds(2000))) << i;
  }
  serving.join();
  EXPECT_TRUE(served);
  for (int fd : fds) ::close(fd);
}

namespace {

// What the server sends on `fd` until it closes the connection (or nothing comes for 5 s), with
// whether it closed.
std::pair<std::string, bool> ReadToClose(int fd) {
  timeval tv{};
  tv.tv_sec = 5;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  std::string out;
  std::vector<char> buf(64 * 1024);
  for (;;) {
    const ssize_t n = ::recv(fd, buf.data(), buf.size(), 0);
    if (n > 0) {
      out.append(buf.data(), static_cast<std::size_t>(n));
      continue;
    }
    return {out, n == 0 || errno == ECONNRESET};
  }
}

// One answer read from the open connection `fd`: its head (up to the blank line) and its
// Content-Length bytes of body; false when the connection ended or stalled for 5 s first.
bool ReadHeadAndBody(int fd, std::string& head, std::string& body) {
  timeval tv{};
  tv.tv_sec = 5;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  std::string in;
  std::vector<char> buf(64 * 1024);
  std::size_t head_end = std::string::npos, length = 0;
  for (;;) {
    if (head_end == std::string::npos && (head_end = in.find("\r\n\r\n")) != std::string::npos) {
      head = in.substr(0, head_end + 4);
      const auto cl = head.find("Content-Length: ");
      length = cl == std::string::npos ? 0 : std::stoul(head.substr(cl + 16));
    }
    if (head_end != std::string::npos && in.size() >= head_end + 4 + length) {
      body = in.substr(head_end + 4, length);
      return true;
    }
    const ssize_t n = ::recv(fd, buf.data(), buf.size(), 0);
    if (n <= 0) return false;
    in.append(buf.data(), static_cast<std::size_t>(n));
  }
}

// A transport serving "/<size>/<tag>" with the tag and then `size` dots, so that an answer tells
// which request it belongs to; `on_request` runs first.
class SizedAnswers {
 public:
  SizedAnswers(TransportLimits limits, std::function<void()> on_request = nullptr)
      : http_(
            limits,
            [on_request](const HttpRequest& req, HttpResponse& res) {
              if (on_request) on_request();
              const auto slash = req.path.find('/', 1);
              const std::size_t size = std::stoul(req.path.substr(1, slash - 1));
              res.SetContent(200, req.path.substr(slash + 1) + std::string(size, '.'), "text/plain");
            },
            [](int status, const HttpRequest&, HttpResponse& res) {
              res.SetContent(status, "refused", "text/plain");
            }) {
    port_ = http_.Bind("127.0.0.1", 0);
    thread_ = std::thread([this] {
      http_.Serve();
      served_ = true;
    });
    for (int i = 0; i < 500 && !http_.IsRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ~SizedAnswers() {
    http_.Stop();
    if (thread_.joinable()) thread_.join();
  }
  int port() const { return port_; }
  void Stop() { http_.Stop(); }
  void Join() { thread_.join(); }
  bool served() const { return served_; }

 private:
  HttpTransport http_;
  int port_ = -1;
  std::atomic<bool> served_{false};
  std::thread thread_;
};

}  // namespace

// Many connections on several I/O threads, each sending one request after another with answers
// from empty to larger than a socket takes at once: every answer goes whole to the connection
// that asked for it, in order.
TEST(HostTransport, ConnectionsServedAtOnceEachGetTheirOwnAnswers) {
  TransportLimits limits;
  limits.io_threads = 4;
  limits.workers = 6;
  SizedAnswers t(limits);
  constexpr int kClients = 16, kRequests = 20;
  const std::size_t sizes[] = {0, 1500, 70000, 1u << 20};
  std::mutex mu;
  std::vector<std::string> wrong;
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&, c] {
      int fd = -1;
      for (int r = 0; r < kRequests; ++r) {
        const std::size_t size = sizes[(c + r) % 4];
        const std::string tag = "c" + std::to_string(c) + "r" + std::to_string(r);
        const std::string request = "GET /" + std::to_string(size) + "/" + tag + " HTTP/1.1\r\nHost: x\r\n\r\n";
        if (fd < 0) {
          fd = OpenAndSend(t.port(), request);
        } else if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) !=
                   static_cast<ssize_t>(request.size())) {
          ::close(fd);
          fd = -1;
        }
        std::string head, body;
        if (fd < 0 || !ReadHeadAndBody(fd, head, body) || StatusOf(head) != 200 ||
            body != tag + std::string(size, '.')) {
          std::lock_guard<std::mutex> lock(mu);
          wrong.push_back(tag + ": " + head.substr(0, 40) + " with " + std::to_string(body.size()) + " bytes");
          break;
        }
      }
      if (fd >= 0) ::close(fd);
    });
  }
  for (auto& c : clients) c.join();
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " wrong, the first " << wrong.front();
}

// More requests at once than workers, each holding its worker for a while, so that requests
// wait in the shards' queues while the workers are woken one after another: every request is
// answered, each to its own connection.
TEST(HostTransport, RequestsQueuedBeyondTheWorkersAreAllAnswered) {
  TransportLimits limits;
  limits.io_threads = 4;
  limits.workers = 8;
  SizedAnswers t(limits, [] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); });
  constexpr int kClients = 48, kRequests = 6;
  std::atomic<int> answered{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&, c] {
      int fd = -1;
      for (int r = 0; r < kRequests; ++r) {
        const std::string tag = "c" + std::to_string(c) + "r" + std::to_string(r);
        const std::string request = "GET /10/" + tag + " HTTP/1.1\r\nHost: x\r\n\r\n";
        if (fd < 0) {
          fd = OpenAndSend(t.port(), request);
        } else if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) !=
                   static_cast<ssize_t>(request.size())) {
          break;
        }
        if (fd < 0 || BodyOf(ReadAnswer(fd)) != tag + std::string(10, '.')) break;
        ++answered;
      }
      if (fd >= 0) ::close(fd);
    });
  }
  for (auto& c : clients) c.join();
  EXPECT_EQ(answered.load(), kClients * kRequests);
}

// Answers still being written when the server stops: each goes out whole and its connection
// closes after it; an answer its client does not take is cut at its deadline, not left to the
// stop's grace.
TEST(HostTransport, AStopFinishesTheAnswersBeingWrittenAndCutsOneNotTakenInTime) {
  TransportLimits limits;
  limits.io_threads = 2;
  limits.workers = 4;
  limits.body_deadline_base = std::chrono::milliseconds(1000);
  limits.body_min_rate = 4u << 20;  // 8 MB: 3 s, 24 MB: 7 s
  limits.stop_grace = std::chrono::seconds(30);
  SizedAnswers t(limits);
  // Both more than the sockets hold; the one not read has the shorter deadline.
  const std::size_t unread_size = 8u << 20, size = 24u << 20;
  const auto start = std::chrono::steady_clock::now();
  const int unread =
      OpenAndSend(t.port(), "GET /" + std::to_string(unread_size) + "/big HTTP/1.1\r\nHost: x\r\n\r\n");
  ASSERT_GE(unread, 0);
  const std::string request = "GET /" + std::to_string(size) + "/big HTTP/1.1\r\nHost: x\r\n\r\n";
  std::vector<std::pair<int, std::string>> reading;  // a connection and what came of its answer
  for (int i = 0; i < 3; ++i) {
    const int fd = OpenAndSend(t.port(), request);
    ASSERT_GE(fd, 0);
    std::string first(4096, '\0');
    ASSERT_EQ(::recv(fd, first.data(), first.size(), MSG_WAITALL), 4096);  // the answer is under way
    reading.emplace_back(fd, std::move(first));
  }
  t.Stop();
  // Each read at once, well within its deadline.
  std::vector<std::thread> readers;
  std::vector<char> finished(reading.size(), false);
  for (std::size_t i = 0; i < reading.size(); ++i) {
    readers.emplace_back([&, i] {
      auto [rest, ended] = ReadToClose(reading[i].first);
      reading[i].second += rest;
      finished[i] = ended;
    });
  }
  for (auto& r : readers) r.join();
  for (std::size_t i = 0; i < reading.size(); ++i) {
    const std::string& answer = reading[i].second;
    EXPECT_TRUE(finished[i]) << i;
    EXPECT_EQ(StatusOf(answer), 200) << i;
    const std::string body = BodyOf(answer);
    EXPECT_EQ(body.size(), size + 3) << i;
    EXPECT_TRUE(body.starts_with("big") && body.find_first_not_of('.', 3) == std::string::npos) << i;
    ::close(reading[i].first);
  }
  t.Join();
  EXPECT_TRUE(t.served());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));  // not the stop's grace
  auto [got, closed] = ReadToClose(unread);
  EXPECT_TRUE(closed);
  EXPECT_LT(got.size(), unread_size);
  ::close(unread);
}

// One kept-alive connection's deadlines one after another: a request its worker runs for longer
// than the header deadline is answered and not cut, so is the next request on the connection
// sent a while after the answer, and the connection left idle after that is cut at the header
// deadline counted from its last answer.
TEST(HostTransport, AKeptAliveConnectionsDeadlinesFollowItsRequests) {
  TransportLimits limits;
  limits.io_threads = 2;
  limits.workers = 2;
  limits.header_deadline = std::chrono::milliseconds(300);
  HttpTransport http(
      limits,
      [](const HttpRequest& req, HttpResponse& res) {
        if (req.path == "/slow") std::this_thread::sleep_for(std::chrono::milliseconds(700));
        res.SetContent(200, "ok" + req.path, "text/plain");
      },
      [](int status, const HttpRequest&, HttpResponse& res) { res.SetContent(status, "refused", "text/plain"); });
  const int port = http.Bind("127.0.0.1", 0);
  ASSERT_GT(port, 0);
  std::thread serving([&] { http.Serve(); });
  for (int i = 0; i < 500 && !http.IsRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const int fd = OpenAndSend(port, "GET /slow HTTP/1.1\r\nHost: x\r\n\r\n");
  ASSERT_GE(fd, 0);
  EXPECT_EQ(BodyOf(ReadAnswer(fd)), "ok/slow");
  // Twice within the deadline after each answer (and past the first request's deadline).
  for (const char* path : {"/a", "/b"}) {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    const std::string request = std::string("GET ") + path + " HTTP/1.1\r\nHost: x\r\n\r\n";
    ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    EXPECT_EQ(BodyOf(ReadAnswer(fd)), std::string("ok") + path);
  }
  const auto idle = std::chrono::steady_clock::now();
  EXPECT_TRUE(ClosedWithin(fd, std::chrono::milliseconds(3000)));
  EXPECT_GE(std::chrono::steady_clock::now() - idle, std::chrono::milliseconds(250));
  ::close(fd);
  http.Stop();
  serving.join();
}

// The head the transport writes around a handler's fields: the values without the spaces
// around them, the handler's Content-Length replaced by the body's length (kept on a 304), a
// Date added when the handler set none, and the handler's Connection tokens told whether the
// connection stays open.
TEST(HostTransport, TheHeadKeepsTheHandlersFieldsAndTellsLengthAndConnection) {
  TransportLimits limits;
  HttpTransport http(
      limits,
      [](const HttpRequest& req, HttpResponse& res) {
        res.SetContent(req.path == "/304" ? 304 : 200, req.path == "/304" ? "" : "body", "text/plain");
        res.Add("X-Pad", " \tpadded\t ");
        res.Add("content-length", "999");
        if (req.path == "/dated") res.Add("date", "Thu, 01 Jan 1970 00:00:00 GMT");
        if (req.path == "/upgrade") res.Add("Connection", "Upgrade, keep-alive");
      },
      [](int status, const HttpRequest&, HttpResponse& res) { res.SetContent(status, "refused", "text/plain"); });
  const int port = http.Bind("127.0.0.1", 0);
  ASSERT_GT(port, 0);
  std::thread serving([&] { http.Serve(); });
  for (int i = 0; i < 500 && !http.IsRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // The head's lines after the status line, the Date's value left out.
  auto head = [&](const std::string& request) {
    const std::string answer = RawExchange(port, request);
    std::string lines = answer.substr(0, answer.find("\r\n\r\n") + 2);
    const auto date = lines.find("\r\nDate: ");
    if (date != std::string::npos && lines.compare(date + 8, 29, "Thu, 01 Jan 1970 00:00:00 GMT") != 0) {
      const auto end = lines.find("\r\n", date + 2);
      EXPECT_TRUE(qv::web::ParseHttpDate(lines.substr(date + 8, end - date - 8))) << lines;
      lines.replace(date + 8, end - date - 8, "(now)");
    }
    return lines;
  };
  const struct {
    std::string request, head;
  } cases[] = {
      {"GET / HTTP/1.1\r\nHost: x\r\n\r\n",
       "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nX-Pad: padded\r\nDate: (now)\r\nContent-Length: 4\r\n"},
      {"GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
       "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nX-Pad: padded\r\nDate: (now)\r\nContent-Length: 4\r\n"
       "Connection: close\r\n"},
      {"GET /304 HTTP/1.1\r\nHost: x\r\n\r\n",
       "HTTP/1.1 304 Not Modified\r\nContent-Type: text/plain\r\nX-Pad: padded\r\ncontent-length: 999\r\n"
       "Date: (now)\r\n"},
      {"GET /dated HTTP/1.1\r\nHost: x\r\n\r\n",
       "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nX-Pad: padded\r\ndate: Thu, 01 Jan 1970 00:00:00 GMT\r\n"
       "Content-Length: 4\r\n"},
      {"GET /upgrade HTTP/1.1\r\nHost: x\r\n\r\n",
       "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nX-Pad: padded\r\nDate: (now)\r\nContent-Length: 4\r\n"
       "Connection: Upgrade\r\n"},
      {"GET /upgrade HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
       "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nX-Pad: padded\r\nDate: (now)\r\nContent-Length: 4\r\n"
       "Connection: Upgrade, close\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(head(c.request), c.head) << c.request;
  http.Stop();
  serving.join();
}

// ---- The demo site as a visitor meets it -----------------------------------------------------

namespace {

// The README's table of outside addresses under "What it does not do": its lines from the
// header row to the last row, each ending in "\n".
std::string ReadmeOutsideTable() {
  std::ifstream in(SourceDir() / "README.md");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto section = text.find("## What it does not do");
  if (section == std::string::npos) return "";
  const auto start = text.find("\n| address |", section);
  if (start == std::string::npos) return "";
  std::string out;
  std::istringstream lines(text.substr(start + 1));
  for (std::string line; std::getline(lines, line) && line.rfind("|", 0) == 0;) out += line + "\n";
  return out;
}

// `html` without what its textarea elements hold (text to edit, not links).
std::string WithoutTextareas(std::string html) {
  std::string lower = qv::vb::LCase(html);
  for (std::size_t at; (at = lower.find("<textarea")) != std::string::npos;) {
    const std::size_t close = lower.find("</textarea", at);
    const std::size_t stop = close == std::string::npos ? lower.size() : close + 10;
    html.erase(at, stop - at);
    lower.erase(at, stop - at);
  }
  return html;
}

std::string DecodeEntities(std::string s) {
  const std::pair<const char*, const char*> entities[] = {
      {"&amp;", "&"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&lt;", "<"}, {"&gt;", ">"}};
  for (const auto& [from, to] : entities) {
    for (std::size_t at; (at = s.find(from)) != std::string::npos;) s.replace(at, std::strlen(from), to);
  }
  return s;
}

// The values of the attributes `attrs` (each written with its "=") in an HTML page, quoted or
// not.
std::vector<std::string> AttributeValues(const std::string& html, std::initializer_list<const char*> attrs) {
  std::vector<std::string> out;
  const std::string lower = qv::vb::LCase(html);
  for (const char* attr : attrs) {
    const std::size_t len = std::strlen(attr);
    for (std::size_t at = 0; (at = lower.find(attr, at)) != std::string::npos; at += len) {
      if (at > 0 && !std::isspace(static_cast<unsigned char>(lower[at - 1]))) continue;  // an attribute
      std::size_t v = at + len;
      if (v >= html.size()) break;
      std::string value;
      if (html[v] == '"' || html[v] == '\'') {
        const auto close = html.find(html[v], v + 1);
        if (close == std::string::npos) continue;
        value = html.substr(v + 1, close - v - 1);
      } else {
        const auto close = html.find_first_of(" \t\r\n>", v);
        value = html.substr(v, close == std::string::npos ? std::string::npos : close - v);
      }
      out.push_back(DecodeEntities(value));
    }
  }
  return out;
}

// The href and src values of an HTML page: what a visitor follows and what it loads.
std::vector<std::string> LinksOf(const std::string& html) {
  return AttributeValues(html, {"href=", "src=", "background="});
}

// Every address an HTML page writes: its links and pictures, its form actions, and the
// addresses its scripts open or go to (a quoted text right after "open(", "location.href=" or
// "location=").
std::vector<std::string> AddressesOf(const std::string& html) {
  std::vector<std::string> out = AttributeValues(html, {"href=", "src=", "background=", "action="});
  const std::string text = DecodeEntities(html);
  for (const char* call : {"open(", "location.href=", "location="}) {
    const std::size_t len = std::strlen(call);
    for (std::size_t at = 0; (at = text.find(call, at)) != std::string::npos; at += len) {
      std::size_t v = text.find_first_not_of(' ', at + len);
      if (v == std::string::npos || (text[v] != '\'' && text[v] != '"')) continue;
      const auto close = text.find(text[v], v + 1);
      if (close != std::string::npos) out.push_back(text.substr(v + 1, close - v - 1));
    }
  }
  return out;
}

// `link` as a same-site path with query ("/a/b.asp?x=1"), resolved against the page `base`
// (a path with query); "" for a link elsewhere, a script, a fragment or a mail address.
std::string Resolve(const std::string& base, std::string link, const std::string& own_origin) {
  const auto b = link.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  link = link.substr(b, link.find_last_not_of(" \t\r\n") - b + 1);
  link = link.substr(0, link.find('#'));
  if (link.empty()) return "";
  const std::string lower = qv::vb::LCase(link);
  if (lower.starts_with("javascript:") || lower.starts_with("mailto:") || lower.starts_with("data:") ||
      lower.find('{') != std::string::npos) {
    return "";
  }
  if (lower.find("://") != std::string::npos) {
    if (!lower.starts_with(own_origin + "/") && lower != own_origin) return "";
    link = link.substr(own_origin.size());
    if (link.empty()) link = "/";
  } else if (lower.starts_with("//")) {
    return "";
  }
  std::string path = link, query;
  if (const auto q = link.find('?'); q != std::string::npos) {
    path = link.substr(0, q);
    query = link.substr(q);
  }
  if (path.empty()) {
    path = base.substr(0, base.find('?'));
  } else if (path[0] != '/') {
    std::string dir = base.substr(0, base.find('?'));
    dir = dir.substr(0, dir.rfind('/') + 1);
    path = dir + path;
  }
  // Remove "." and ".." segments.
  std::vector<std::string> parts;
  std::size_t i = 1;
  while (i <= path.size()) {
    std::size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    const std::string seg = path.substr(i, j - i);
    if (seg == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (seg != ".") {
      parts.push_back(seg);
    }
    i = j + 1;
  }
  std::string out;
  for (const auto& p : parts) out += "/" + p;
  if (out.empty() || path.ends_with("/") || path.ends_with("/.") || path.ends_with("/..")) {
    if (!out.ends_with("/")) out += "/";
  }
  return out + query;
}

// Follows every same-site link and picture from "/" with `headers`; returns one line per
// answer other than 200 or a redirect to a page that answers (outside addresses excepted), the
// addresses visited, and every address the pages visited write (links, pictures, form actions,
// script-opened pages, redirects), by path, with the page that wrote it first.
struct CrawlResult {
  std::vector<std::string> failures;
  std::set<std::string> visited;
  std::map<std::string, std::string> written;
};

// The addresses the crawl does not follow: the logouts would end its login.
bool EndsTheLogin(const std::string& lower_path) {
  return lower_path == "/admin/logout.asp" || lower_path == "/login/logout.asp";
}

CrawlResult Crawl(const Site& site, const httplib::Headers& headers) {
  const std::string origin = "http://127.0.0.1:" + std::to_string(site.port());
  CrawlResult result;
  const auto note = [&](const std::string& address, const std::string& by) {
    if (!address.empty()) result.written.emplace(address.substr(0, address.find('?')), by);
  };
  std::vector<std::pair<std::string, std::string>> queue = {{"/", "(start)"}};
  std::map<std::string, int> per_path;  // addresses per path, so paged lists stay bounded
  auto c = site.Client();
  for (std::size_t n = 0; n < queue.size(); ++n) {
    const auto [url, from] = queue[n];
    const std::string path = url.substr(0, url.find('?'));
    auto r = c.Get(url, headers);
    std::string at = url;
    int hops = 0;
    while (r && (r->status == 301 || r->status == 302 || r->status == 303) && hops++ < 5) {
      const std::string by = at;
      at = Resolve(at, r->get_header_value("Location"), origin);
      if (at.empty()) break;
      note(at, by + " (redirect)");
      r = c.Get(at, headers);
    }
    if (!r) {
      result.failures.push_back("no answer: " + url + " (linked from " + from + ")");
      continue;
    }
    if (r->status != 200 && !(r->status >= 300 && r->status < 400 && at.empty())) {
      const std::string at_path = qv::vb::LCase(at.substr(0, at.find('?')));
      if (r->status == 404 && IsOutsidePath(at_path) && r->body.find("不在本系统内") != std::string::npos) {
        continue;
      }
      result.failures.push_back(std::to_string(r->status) + " " + at + " (linked from " + from + ")");
      continue;
    }
    if (r->get_header_value("Content-Type").rfind("text/html", 0) != 0) continue;
    const std::string html = WithoutTextareas(r->body);
    for (const std::string& address : AddressesOf(html)) note(Resolve(at, address, origin), at);
    for (const std::string& link : LinksOf(html)) {
      const std::string next = Resolve(at, link, origin);
      if (next.empty() || result.visited.count(next)) continue;
      const std::string next_path = qv::vb::LCase(next.substr(0, next.find('?')));
      if (EndsTheLogin(next_path)) continue;
      if (++per_path[next_path] > 12) continue;
      result.visited.insert(next);
      queue.emplace_back(next, at);
    }
  }
  return result;
}

// Every address the host page files write, by path, with the file that writes it.
// A value whose path is written by the page (it holds "<%" before any query) is left out; one
// whose query is, is taken up to there.
std::map<std::string, std::string> HostPageAddresses(const std::string& origin) {
  std::map<std::string, std::string> out;
  const fs::path root = SourceDir() / "host" / "pages";
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const std::string page = "/" + entry.path().lexically_relative(root).generic_string();
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (std::string address : AddressesOf(WithoutTextareas(text))) {
      if (const auto code = address.find("<%"); code != std::string::npos) {
        const auto query = address.find('?');
        if (query == std::string::npos || code < query) continue;
        address.resize(code);
      }
      const std::string at = Resolve(page, address, origin);
      if (!at.empty()) out.emplace(at.substr(0, at.find('?')), page);
    }
  }
  return out;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

// Logs the demo member in; returns the Cookie header value of its session.
std::string MemberCookie(const Site& site, const std::string& user) {
  auto c = site.Client();
  const std::string own = "http://127.0.0.1:" + std::to_string(site.port());
  auto r = c.Post("/login/login1.asp", {{"Origin", own}}, "username=" + user + "&password=" + kMemberPassword,
                  "application/x-www-form-urlencoded");
  return SessionCookieOf(r);
}

void PointSiteAddressAt(const Site& site, const std::string& address) {
  auto conn = std::make_shared<qv::ado::Connection>();
  conn->Open(SiteConfig::Load(SiteConfig::PathIn(site.root())).connstr);
  conn->Execute("update Qv_web_config set WebUrl = ? where id = 1", {qv::vb::Variant(address)});
  conn->Close();
}

}  // namespace

// Every same-site link and picture from the front page answers, logged out, as a member and as
// the administrator; the pages reached include the public lists, the member centre and the
// administrator's pages.
TEST_P(HostHttp, CrawlOfTheDemoSiteFindsNoDeadLinkOrPicture) {
  PointSiteAddressAt(*site_, "http://127.0.0.1:" + std::to_string(site_->port()));
  const std::string member = MemberCookie(*site_, "demo");
  ASSERT_FALSE(member.empty());
  const std::string admin = site_->AdminCookie();
  ASSERT_FALSE(admin.empty());
  struct Role {
    const char* name;
    httplib::Headers headers;
    std::vector<std::string> must_reach;
  } roles[] = {
      {"visitor", {}, {"/productshow/trade/list.asp", "/info/", "/info/hot/", "/member/"}},
      {"member", CookieHeader(member), {"/member/productshow/add_product.asp", "/member/myexpo/add_post.asp"}},
      {"administrator",
       CookieHeader(admin),
       {"/admin/index.asp", "/admin/about/index.asp", "/admin/admin_setting.asp", "/admin/ad/list.asp"}},
  };
  for (const auto& role : roles) {
    const CrawlResult r = Crawl(*site_, role.headers);
    EXPECT_TRUE(r.failures.empty()) << role.name << ":\n" << Joined(r.failures);
    for (const auto& must : role.must_reach) {
      EXPECT_TRUE(r.visited.count(must)) << role.name << " never reached " << must;
    }
    bool detail = false, news = false;
    for (const auto& v : r.visited) {
      detail = detail || v.rfind("/productshow/offerdetail/detail.asp?", 0) == 0;
      news = news || v.rfind("/info/detail/detail.asp?", 0) == 0;
    }
    EXPECT_TRUE(detail && news) << role.name << ": no product or news detail reached";
  }
}

// Every address that the pages write, as the crawl meets them for each role and as the host page
// files hold them, is a page of the system (a page class, a page of the host, a host page file),
// a file of the demo site, or one of the outside addresses: none answers the plain 404.
TEST_P(HostHttp, EveryAddressThePagesWriteIsAPageAFileOrOutside) {
  const std::string origin = "http://127.0.0.1:" + std::to_string(site_->port());
  PointSiteAddressAt(*site_, origin);
  const std::string member = MemberCookie(*site_, "demo");
  const std::string admin = site_->AdminCookie();
  ASSERT_FALSE(member.empty() || admin.empty());
  std::map<std::string, std::string> written = HostPageAddresses(origin);
  for (const auto& headers : {httplib::Headers{}, CookieHeader(member), CookieHeader(admin)}) {
    written.merge(Crawl(*site_, headers).written);
  }
  // Some of what the crawl meets only through script or forms, so the rows below are surely looked at.
  for (const char* must : {"/admin/expo/saveinfo.asp", "/admin/help/savehelp.asp", "/trustadv/rempost.asp",
                           "/admin/spzs/set.asp", "/login/login1.asp"}) {
    EXPECT_TRUE(written.count(must)) << must << " was not met";
  }
  std::vector<std::string> unaccounted;
  auto c = site_->Client();  // as a visitor: a logout asked here ends no login of the crawl
  for (const auto& [path, by] : written) {
    if (qv::registry::FindByPagePath(path) || IsOutsidePath(qv::vb::LCase(path))) continue;
    auto r = c.Get(path);
    if (!r || r->status == 404) unaccounted.push_back(path + " (written by " + by + ")");
  }
  EXPECT_TRUE(unaccounted.empty()) << Joined(unaccounted);
}

// Why the page that `link` led to (at `at`, with `r`) is no useful state of its page: "" when it
// is one. Each rule is a fault the administrator met on a page opened without the values it needs.
std::string UselessState(const std::string& link, const std::string& at, const httplib::Result& r) {
  if (!r) return "no answer";
  if (r->status != 200) return "status " + std::to_string(r->status);
  if (qv::vb::LCase(at.substr(0, at.find('?'))) != qv::vb::LCase(link.substr(0, link.find('?')))) {
    return "led to " + at;  // a refusal, a member prompt, the permission page
  }
  const std::string body = qv::vb::LCase(r->body);
  for (std::size_t at_script = 0; (at_script = body.find("<script", at_script)) != std::string::npos;
       ++at_script) {
    const std::size_t open_end = body.find('>', at_script);
    if (open_end == std::string::npos) break;
    const std::size_t first = body.find_first_not_of(" \t\r\n", open_end + 1);
    if (first != std::string::npos && body.compare(first, 6, "alert(") == 0) return "an alert on opening";
  }
  struct Marker {
    const char* text;
    const char* fault;
  } markers[] = {
      {"location.href='../login.asp'", "the login refusal"}, {"location.href='login.asp'", "the login refusal"},
      {"找不到文件夹", "the file manager without its root"}, {"没有指明", "a page without the id it edits"},
      {"adid='", "a preview without its advertisement"},
  };
  for (const auto& m : markers) {
    if (r->body.find(m.text) != std::string::npos) return m.fault;
  }
  return "";
}

// The administrator home is the back-office menu: every page of the back office is on it (or
// reached through a page on it), grouped, each with a caption of its own, and each link opens its
// page in a useful state, as do the advertisement list's links; a login sees only the entries
// its codes grant.
TEST_P(HostHttp, AdminHomeIsTheBackOfficeMenu) {
  const auto& menu = AdminMenu();
  std::set<std::string> captions, on_menu;
  for (const auto& group : menu) {
    EXPECT_FALSE(group.entries.empty()) << group.caption;
    for (const auto& e : group.entries) {
      EXPECT_TRUE(captions.insert(e.caption).second) << "two entries are called " << e.caption;
      on_menu.insert(qv::vb::LCase(e.href.substr(0, e.href.find('?'))));
    }
  }
  for (const auto* cls : qv::registry::AllPageClasses()) {
    std::string path = cls->page_path();
    std::replace(path.begin(), path.end(), '\\', '/');
    if (!qv::vb::LCase(path).starts_with("/admin/")) continue;
    const auto& through = AdminPagesReachedThroughOthers();
    const bool reached = std::find(through.begin(), through.end(), path) != through.end();
    EXPECT_TRUE(on_menu.count(qv::vb::LCase(path)) || reached) << path << " is not on the administrator menu";
  }

  auto c = site_->Client();
  const std::string admin = site_->AdminCookie();
  auto home = c.Get("/admin/index.asp", CookieHeader(admin));
  ASSERT_TRUE(home);
  ASSERT_EQ(home->status, 200);
  const std::string origin = "http://127.0.0.1:" + std::to_string(site_->port());
  std::vector<std::string> links, faults;
  for (const auto& group : menu) {
    EXPECT_NE(home->body.find("<h3>" + group.caption + "</h3>"), std::string::npos) << group.caption;
    for (const auto& e : group.entries) {
      const std::string a =
          "<a href=\"" + qv::web::HtmlEscape(e.href) + "\">" + qv::web::HtmlEscape(e.caption) + "</a>";
      EXPECT_NE(home->body.find(a), std::string::npos) << a;
      links.push_back(e.href);
    }
  }
  for (const char* through : {"edit.asp?id=", "JsDm.asp?adid=", "Advertisement.asp?adid="}) {
    auto list = c.Get("/admin/ad/list.asp", CookieHeader(admin));
    ASSERT_TRUE(list);
    for (const std::string& link : LinksOf(list->body)) {
      if (link.rfind(through, 0) == 0) links.push_back("/admin/ad/" + link);
    }
  }
  EXPECT_GT(links.size(), on_menu.size());
  for (const std::string& link : links) {
    auto r = c.Get(link, CookieHeader(admin));
    std::string at = link;
    for (int hops = 0; r && r->status >= 301 && r->status <= 303 && hops < 5; ++hops) {
      at = Resolve(at, r->get_header_value("Location"), origin);
      r = c.Get(at, CookieHeader(admin));
    }
    if (const std::string why = UselessState(link, at, r); !why.empty()) faults.push_back(link + ": " + why);
  }
  EXPECT_TRUE(faults.empty()) << Joined(faults);

  // A login that holds only the settings page's code sees that page alone, under its group.
  const qv::frame::PageClass* setting = qv::registry::FindByPagePath("/admin/admin_setting.asp");
  ASSERT_TRUE(setting);
  const auto* check = qv::frame::FindAdminPageCheck(setting->class_name());
  ASSERT_TRUE(check && !check->code.empty());
  Accounts(SiteConfig::Load(SiteConfig::PathIn(site_->root())).connstr)
      .SetAdmin("limited", "L1mited-pass", std::string(check->code));
  auto login =
      c.Post("/admin/login.asp", "username=limited&password=L1mited-pass", "application/x-www-form-urlencoded");
  ASSERT_TRUE(login);
  ASSERT_EQ(login->status, 302);
  const std::string set = login->get_header_value("Set-Cookie");
  auto limited = c.Get("/admin/index.asp", CookieHeader(set.substr(0, set.find(';'))));
  ASSERT_TRUE(limited);
  EXPECT_NE(limited->body.find("当前管理员：limited"), std::string::npos);
  for (const auto& group : menu) {
    for (const auto& e : group.entries) {
      const bool shown = limited->body.find("href=\"" + qv::web::HtmlEscape(e.href) + "\"") != std::string::npos;
      EXPECT_EQ(shown, e.code.empty() || e.code == check->code) << e.href << " (code " << e.code << ")";
    }
  }
  EXPECT_NE(limited->body.find("<h3>网站设置</h3>"), std::string::npos);
  EXPECT_EQ(limited->body.find("<h3>广告</h3>"), std::string::npos) << "a group with nothing granted is left out";
  // The list is refused as the advertisement pages refuse: to the error page, and shows no row.
  const httplib::Headers limited_cookie = CookieHeader(set.substr(0, set.find(';')));
  auto add = c.Get("/admin/ad/add.asp", limited_cookie);
  auto list = c.Get("/admin/ad/list.asp", limited_cookie);
  ASSERT_TRUE(add && list);
  EXPECT_EQ(add->status, 302);
  EXPECT_EQ(add->get_header_value("Location"), "../err.asp");
  EXPECT_EQ(list->status, 302);
  EXPECT_EQ(list->get_header_value("Location"), "../err.asp");
  EXPECT_EQ(list->body.find("JsDm.asp?adid="), std::string::npos);
}

// A folder address answers its default document; a folder without one answers 404.
TEST_P(HostHttp, FolderAddressesAnswerTheirDefaultDocument) {
  WriteFile(site_->docroot() / "htmlonly" / "index.html", "<p>the html index</p>");
  WriteFile(site_->docroot() / "both" / "index.htm", "<p>htm</p>");
  WriteFile(site_->docroot() / "both" / "default.asp", "<p>default</p>");
  WriteFile(site_->pages() / "hostonly" / "default.asp", "<p>host default</p>");
  fs::create_directories(site_->docroot() / "empty");
  const std::string admin = site_->AdminCookie();
  struct Case {
    std::string path;
    int status;
    std::string marker;  // a text of the document that must answer
    bool as_admin = false;
  } cases[] = {
      {"/", 200, "/productshow/trade/list.asp"},  // the front page
      {"/info/", 200, "商业资讯"},                // a page class
      {"/info/hot/", 200, "热点"},
      {"/member/", 200, "会员中心"},  // a host page file
      {"/admin/", 302, ""},           // the home, behind the login
      {"/admin/", 200, "/admin/logout.asp", true},
      {"/htmlonly/", 200, "the html index"},  // a static file
      {"/both/", 200, "htm"},                 // index.htm before default.asp
      {"/hostonly/", 200, "host default"},
      {"/empty/", 404, ""},
      {"/images/", 404, ""},
      {"/nowhere/", 404, ""},
  };
  auto c = site_->Client();
  for (const auto& k : cases) {
    auto r = c.Get(k.path, k.as_admin ? CookieHeader(admin) : httplib::Headers{});
    ASSERT_TRUE(r) << k.path;
    EXPECT_EQ(r->status, k.status) << k.path;
    if (!k.marker.empty()) {
      EXPECT_NE(r->body.find(k.marker), std::string::npos) << k.path;
    }
    if (k.status == 302) {
      EXPECT_EQ(r->get_header_value("Location"), "/admin/login.asp");
    }
  }
}

// The front page leads to every category with subcategories, the news sections and both logins,
// under the site name of the settings; the names are the database's, escaped.
TEST_P(HostHttp, FrontPageLeadsToTheCategoriesAndTheNews) {
  auto conn = std::make_shared<qv::ado::Connection>();
  conn->Open(SiteConfig::Load(SiteConfig::PathIn(site_->root())).connstr);
  conn->Execute("update Qv_web_config set WebName = ? where id = 1", {qv::vb::Variant("<b>Site & Co</b>")});
  conn->Close();
  auto r = site_->Client().Get("/");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_NE(r->body.find("&lt;b&gt;Site &amp; Co&lt;/b&gt;"), std::string::npos);
  EXPECT_EQ(r->body.find("<b>Site"), std::string::npos);
  for (const char* text : {"/productshow/offerlist/offerlist.asp?sortid=1&amp;typeid=11&amp;typeid2=111", "挖掘机",
                           "/info/community/list.asp?typeid=4", "政策法规", "/info/hot/", "/admin/login.asp",
                           "/login/login1.asp", "/member/"}) {
    EXPECT_NE(r->body.find(text), std::string::npos) << text;
  }
}

// The pages a visitor may be left on lead on: the member login (where a refused member lands)
// to the front page and the note on registration, the trade list to the product categories and
// the demo's trade offer lists.
TEST_P(HostHttp, LoginAndTradeListLeadOn) {
  struct Case {
    const char* path;
    std::vector<std::string> texts;  // each written by the page
  } cases[] = {
      {"/login/login1.asp", {"href=\"/\"", "注册"}},
      {"/productshow/trade/list.asp",
       {"href=\"/\"", "产品分类", "offerlist.asp?sortid=1&amp;typeid=11&amp;typeid2=111\">挖掘机",
        "offerlist.asp?sortid=2&amp;typeid=22&amp;typeid2=221\">开关插座",
        "offerlist.asp?sortid=3&amp;typeid=32&amp;typeid2=321\">棉布"}},
  };
  auto c = site_->Client();
  for (const auto& k : cases) {
    auto r = c.Get(k.path);
    ASSERT_TRUE(r) << k.path;
    EXPECT_EQ(r->status, 200) << k.path;
    for (const auto& text : k.texts) EXPECT_NE(r->body.find(text), std::string::npos) << k.path << ": " << text;
  }
  // What the trade list leads to is a list of that category's offers.
  auto list = c.Get("/productshow/offerlist/offerlist.asp?sortid=1&typeid=11&typeid2=111");
  ASSERT_TRUE(list);
  EXPECT_EQ(list->status, 200);
  EXPECT_NE(list->body.find("挖掘机"), std::string::npos);
}

// The administrator's pages carry the bar with the administrator, the home and the logout; the
// member's pages the member (or that nobody is logged in), the member centre and the site.
TEST_P(HostHttp, AdminAndMemberPagesShareTheirBar) {
  auto c = site_->Client();
  const std::string admin = site_->AdminCookie();
  for (const char* path :
       {"/admin/index.asp", "/admin/about/index.asp", "/admin/admin_setting.asp", "/admin/ad/list.asp"}) {
    auto r = c.Get(path, CookieHeader(admin));
    ASSERT_TRUE(r) << path;
    EXPECT_EQ(r->status, 200) << path;
    EXPECT_NE(r->body.find("当前管理员：admin"), std::string::npos) << path;
    EXPECT_NE(r->body.find("href=\"/admin/index.asp\""), std::string::npos) << path;
    EXPECT_NE(r->body.find("href=\"/admin/logout.asp\""), std::string::npos) << path;
  }
  auto before = c.Get("/member/index.asp");
  ASSERT_TRUE(before);
  EXPECT_NE(before->body.find("您还没有登录"), std::string::npos);
  const std::string member = MemberCookie(*site_, "demo");
  ASSERT_FALSE(member.empty());
  for (const char* path : {"/member/index.asp", "/member/", "/member/productshow/add_product.asp"}) {
    auto r = c.Get(path, CookieHeader(member));
    ASSERT_TRUE(r) << path;
    EXPECT_NE(r->body.find("当前会员：demo"), std::string::npos) << path;
    EXPECT_EQ(r->body.find("请先登录"), std::string::npos) << path;
    EXPECT_EQ(r->body.find("您还没有登录"), std::string::npos) << path;
    EXPECT_NE(r->body.find("href=\"/\""), std::string::npos) << path;
    EXPECT_NE(r->body.find("href=\"/member/index.asp\""), std::string::npos) << path;
  }
}

// The README's table of outside addresses is the host's, and every outside address answers with
// the host's page saying so.
TEST_P(HostHttp, OutsidePagesAnswerThatTheyAreOutside) {
  EXPECT_EQ(ReadmeOutsideTable(), OutsideAddressTable())
      << "the README's table of outside addresses differs from the host's; the host's is above";
  auto c = site_->Client();
  for (const auto& p : OutsidePaths()) {
    const std::string path = p.ends_with('/') ? p + "x.asp" : p;
    auto r = c.Get(path);
    ASSERT_TRUE(r) << path;
    EXPECT_EQ(r->status, 404) << path;
    EXPECT_NE(r->body.find("不在本系统内"), std::string::npos) << path;
  }
  // What the about-us add forms post is not taken for stored.
  const std::string own = "http://127.0.0.1:" + std::to_string(site_->port());
  auto saved =
      c.Post("/admin/about/save.asp", {{"Origin", own}}, "title=x&content=y", "application/x-www-form-urlencoded");
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->status, 404);
  EXPECT_NE(saved->body.find("不在本系统内"), std::string::npos);
}

// The maintenance pages on a site just made by init: every upload root lists, every measured
// folder measures, the listing's icons are served, and a file is deleted only by the
// confirmation's POST in the same session; no error is logged on the way.
TEST_P(HostHttp, MaintenancePagesWorkOnAFreshSite) {
  const std::string admin = site_->AdminCookie();
  ASSERT_FALSE(admin.empty());
  auto c = site_->Client();
  for (int id = 0; id < 12; ++id) {
    auto r =
        c.Get("/admin/UploadFileManagenew.asp?action=viewfolder&id=" + std::to_string(id), CookieHeader(admin));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_NE(r->body.find("</table>\r\n"), std::string::npos) << id;
  }
  auto space = c.Get("/admin/admin_spacesee.asp", CookieHeader(admin));
  ASSERT_TRUE(space);
  size_t sizes = 0;
  for (size_t at = space->body.find("<font face=verdana>"); at != std::string::npos;
       at = space->body.find("<font face=verdana>", at + 1)) {
    ++sizes;
  }
  EXPECT_EQ(sizes, 16u) << space->body;
  auto info = c.Post("/admin/Admin_ServerInfo.asp", CookieHeader(admin), "classname=Scripting.FileSystemObject",
                     "application/x-www-form-urlencoded");
  ASSERT_TRUE(info);
  EXPECT_NE(info->body.find("恭喜！该服务器支持 Scripting.FileSystemObject 组件。"), std::string::npos);
  for (const char* icon : {"folder", "unknown", "jpg", "file"}) {
    auto r = c.Get(std::string("/admin/images/sc/") + icon + ".gif");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200) << icon;
    EXPECT_EQ(r->body.rfind("GIF89a", 0), 0u) << icon;
  }

  WriteFile(site_->docroot() / "tradeinfo" / "old.jpg", "x");
  httplib::Headers headers = CookieHeader(admin);
  headers.emplace("Referer", "http://127.0.0.1:" + std::to_string(site_->port()) + "/admin/back.asp");
  auto first =
      c.Get("/admin/UploadFileManagenew.asp?action=deletefile&id=1&path=&file=old.jpg&filetype=jpg", headers);
  ASSERT_TRUE(first);
  const std::string session = first->get_header_value("Set-Cookie");
  const std::string cookies = admin + "; " + session.substr(0, session.find(';'));
  const auto at = first->body.find("name=\"token\" value=\"");
  ASSERT_NE(at, std::string::npos) << first->body;
  const std::string token = first->body.substr(at + 20, 32);
  const std::string confirm = "/admin/UploadFileManagenew.asp?action=deletefile&id=1&commit=yes";
  auto by_get = c.Get(confirm, CookieHeader(cookies));
  ASSERT_TRUE(by_get);
  EXPECT_EQ(by_get->status, 302);
  EXPECT_TRUE(fs::exists(site_->docroot() / "tradeinfo" / "old.jpg"));
  auto by_post = c.Post(confirm, CookieHeader(cookies), "token=" + token, "application/x-www-form-urlencoded");
  ASSERT_TRUE(by_post);
  EXPECT_EQ(by_post->status, 302);
  EXPECT_EQ(by_post->get_header_value("Location"),
            "http://127.0.0.1:" + std::to_string(site_->port()) + "/admin/back.asp");
  EXPECT_FALSE(fs::exists(site_->docroot() / "tradeinfo" / "old.jpg"));
  EXPECT_FALSE(fs::exists(site_->log()));
}

INSTANTIATE_TEST_SUITE_P(Db, HostHttp, qv::ado::testing::AllEngines(),
                         [](const auto& info) { return qv::ado::testing::EngineName(info); });
// Runs `sql` through `session`; its first value ("" when none).
std::string RunOn(PGconn* session, const std::string& sql) {
  PGresult* res = PQexec(session, sql.c_str());
  const ExecStatusType status = PQresultStatus(res);
  EXPECT_TRUE(status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) << PQerrorMessage(session);
  std::string value = status == PGRES_TUPLES_OK && PQntuples(res) > 0 ? PQgetvalue(res, 0, 0) : "";
  PQclear(res);
  return value;
}

// Another process commits a change of a news title right before each request of the list that
// shows it: the page shows it, round after round, although the list's reads are answered from
// memory while nothing changes (the request's snapshot, read for it after it arrived, shows the
// commit).
TEST_P(HostHttpPostgres, ACommitFromOutsideShowsInTheNextPage) {
  const std::string page = "/info/community/list.asp?typeid=2";
  PGconn* other = qv::ado::testing::ConnectOutside(SiteConfig::Load(SiteConfig::PathIn(site_->root())).connstr);
  ASSERT_EQ(PQstatus(other), CONNECTION_OK) << PQerrorMessage(other);
  const std::string newsid = RunOn(other, "select min(newsid) from news where typeid = 2");
  ASSERT_FALSE(newsid.empty());
  auto c = site_->Client();
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    const std::string title = "outside-" + std::to_string(round);
    RunOn(other, "update news set title = '" + title + "' where newsid = " + newsid);
    for (int again = 0; again < 2; ++again) {
      auto r = c.Get(page);
      ASSERT_TRUE(r);
      EXPECT_EQ(r->status, 200);
      EXPECT_NE(r->body.find(title), std::string::npos);
    }
  }
  PQfinish(other);
}

// A warm page sends nothing of its own: its reads are answered from memory under the snapshot
// read for the request before its hand-over. Counted for the tries in which the cluster's
// snapshot stood still (read from outside before the page that warms it and after the page
// counted), this process wrote nothing (a write of its own, the session store's say, makes a
// reading taken before it pass over), the reading connection stood (the same backend before
// and after) and the page counted was answered before a reading is given up for (an answer in
// less than 20 ms was not handed over without one). Some such try sends nothing: not each, as
// the page may get the connection another worker gave back, whose own answers were kept under
// an older snapshot.
TEST_P(HostHttpPostgres, AWarmPageSendsNothingOfItsOwn) {
  const std::string page = "/info/community/list.asp?typeid=2";
  const std::string connstr = SiteConfig::Load(SiteConfig::PathIn(site_->root())).connstr;
  PGconn* other = qv::ado::testing::ConnectOutside(connstr);
  ASSERT_EQ(PQstatus(other), CONNECTION_OK) << PQerrorMessage(other);
  const char* snapshot = PQserverVersion(other) >= 130000 ? "select pg_current_snapshot()::text"
                                                          : "select txid_current_snapshot()::text";
  const char* kReadings =
      "select string_agg(pid::text, ',' order by pid) from pg_stat_activity where datname = current_database() "
      "and application_name = 'quelvarin-readings'";
  auto c = site_->Client();
  c.set_keep_alive(true);  // one connection: one I/O thread, whose reading connection is made once
  for (int warm = 0; warm < 3; ++warm) ASSERT_TRUE(c.Get(page));
  int counted = 0;
  bool sent_nothing = false;
  for (int k = 0; k < 200 && counted < 20 && !sent_nothing; ++k) {
    const std::string readings_before = RunOn(other, kReadings);
    const std::string server_before = RunOn(other, snapshot);
    const uint64_t writes_before = qv::ado::detail::ProcessWrites();
    ASSERT_TRUE(c.Get(page));
    const uint64_t before = qv::ado::IdleStatementsRun(connstr);
    const auto start = std::chrono::steady_clock::now();
    auto r = c.Get(page);
    const auto took = std::chrono::steady_clock::now() - start;
    const uint64_t after = qv::ado::IdleStatementsRun(connstr);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    if (took >= std::chrono::milliseconds(20) || after < before || RunOn(other, snapshot) != server_before ||
        qv::ado::detail::ProcessWrites() != writes_before || readings_before.empty() ||
        RunOn(other, kReadings) != readings_before)
      continue;
    ++counted;
    sent_nothing = after == before;
  }
  EXPECT_TRUE(counted == 0 || sent_nothing) << counted << " tries counted";
  PQfinish(other);
}

// What this process writes shows in its next page at once: an advertisement added, then the
// list of them, round after round.
TEST_P(HostHttpPostgres, AWriteOfThisProcessShowsInTheNextGet) {
  const std::string cookie = site_->AdminCookie();
  ASSERT_FALSE(cookie.empty());
  auto c = site_->Client();
  for (int warm = 0; warm < 2; ++warm) ASSERT_TRUE(c.Get("/admin/ad/list.asp", CookieHeader(cookie)));
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    const std::string name = "own-" + std::to_string(round);
    const auto added = ConcurrentAdds(*site_, cookie, {name});
    ASSERT_NE(added.front().find(kAdAdded), std::string::npos) << added.front();
    auto list = c.Get("/admin/ad/list.asp", CookieHeader(cookie));
    ASSERT_TRUE(list);
    EXPECT_NE(list->body.find(name), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Db, HostHttpPostgres, ::testing::Values(Engine::PostgreSQL),
                         [](const auto& info) { return qv::ado::testing::EngineName(info); });

// Pages that leave their connection open (the trade list, the news home) give it back with their
// page object once they have run: between requests no worker holds a connection.
TEST_P(HostHttp, PageObjectsGiveTheirConnectionsBackAfterTheirResponse) {
  const std::string connstr = SiteConfig::Load(SiteConfig::PathIn(site_->root())).connstr;
  auto c = site_->Client();
  for (int round = 0; round < 3; ++round) {
    for (const char* path :
         {"/productshow/trade/list.asp?sortid=3", "/info/index.asp", "/productshow/offerdetail/detail.asp?id=1"}) {
      auto res = c.Get(path);
      ASSERT_TRUE(res);
      EXPECT_LT(res->status, 400) << path;
    }
  }
  EXPECT_GT(qv::ado::OpenConnectionCount(connstr), 0);
  EXPECT_EQ(qv::ado::IdleConnectionCount(connstr), qv::ado::OpenConnectionCount(connstr));
}

// ---- The administrator's request on SQLite: one read transaction, ended with the request -------

class HostHttpSqlite : public HostHttp {
 protected:
  std::string DatabaseFile() const {
    return qv::ado::detail::ParseConnectionString(SiteConfig::Load(SiteConfig::PathIn(site_->root())).connstr)
        .path;
  }
  // The transactions begun so far by the site's connection given back last (the one a request
  // served alone by one connection used).
  uint64_t TransactionsOfTheLastConnection() const {
    auto conn = site_->Db();
    const uint64_t begun = conn->driver().transactions_begun();
    conn->Close();
    return begun;
  }
  // A full checkpoint of the site's database by a handle of its own: true when no reader kept it
  // from resetting the log and the log file is empty after it.
  bool CheckpointedFully() const {
    const std::string file = DatabaseFile();
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(file.c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return false;
    sqlite3_stmt* st = nullptr;
    int busy = -1;
    if (sqlite3_prepare_v2(handle, "PRAGMA wal_checkpoint(TRUNCATE)", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      busy = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(handle);
    struct stat wal {};
    return busy == 0 && ::stat((file + "-wal").c_str(), &wal) == 0 && wal.st_size == 0;
  }
};

// The login check and the page read in one read transaction; the read ends with the request,
// whether the page opened a connection after the check or not (a host page, a refused login).
TEST_P(HostHttpSqlite, AnAdministratorsRequestReadsInOneTransactionThatEndsWithIt) {
  const std::string cookie = site_->AdminCookie();
  ASSERT_FALSE(cookie.empty());
  auto c = site_->Client();
  auto list = c.Get("/admin/about/index.asp", CookieHeader(cookie));
  ASSERT_TRUE(list && list->status == 200);
  for (int round = 0; round < 3; ++round) {
    const uint64_t before = TransactionsOfTheLastConnection();
    list = c.Get("/admin/about/index.asp", CookieHeader(cookie));
    ASSERT_TRUE(list && list->status == 200);
    EXPECT_EQ(list->body.find(kUpLoginScript), std::string::npos);
    EXPECT_EQ(TransactionsOfTheLastConnection() - before, 1u);
  }
  const SiteConfig config = SiteConfig::Load(SiteConfig::PathIn(site_->root()));
  const std::string connstr = config.connstr;
  const std::string never_recorded =
      "Velmarto=" +
      qv::frame::IssueAdminCookie(config.admin_cookie_key, "admin", "03,04,05", qv::frame::IssueTimeNow())
          .CookieValue();
  const struct {
    const char* path;
    std::string cookie;
  } requests[] = {
      {"/admin/about/index.asp", cookie},          // the check, then the page
      {"/admin/index.asp", cookie},                // the check, then the host's own page
      {"/admin/about/index.asp", never_recorded},  // a login the check refuses
  };
  for (const auto& r : requests) {
    // Another process's commit leaves the log something to checkpoint.
    ASSERT_TRUE(qv::testing::WriteFromAnotherProcess(DatabaseFile(), "update Qv_tarvoni_about set tj = tj"));
    auto answer = c.Get(r.path, CookieHeader(r.cookie));
    ASSERT_TRUE(answer) << r.path;
    EXPECT_TRUE(CheckpointedFully()) << r.path << " " << r.cookie.size();
    EXPECT_EQ(qv::ado::IdleConnectionCount(connstr), qv::ado::OpenConnectionCount(connstr)) << r.path;
  }
}

// What another process commits between two requests shows in the next request: in the page, and
// in the login check (a revoked login is refused at once).
TEST_P(HostHttpSqlite, ACommitOfAnotherProcessShowsInTheNextRequestsCheckAndPage) {
  const std::string cookie = site_->AdminCookie();
  ASSERT_FALSE(cookie.empty());
  auto c = site_->Client();
  auto get = [&] {
    auto r = c.Get("/admin/about/index.asp", CookieHeader(cookie));
    EXPECT_TRUE(r && r->status == 200);
    return r ? r->body : std::string();
  };
  ASSERT_NE(get().find("公司简介"), std::string::npos);
  ASSERT_TRUE(qv::testing::WriteFromAnotherProcess(
      DatabaseFile(), "update Qv_tarvoni_about set title = 'Renamed elsewhere' where title = '公司简介'"));
  std::string body = get();
  EXPECT_EQ(body.find("公司简介"), std::string::npos);
  EXPECT_NE(body.find("Renamed elsewhere"), std::string::npos);
  EXPECT_EQ(body.find(kUpLoginScript), std::string::npos);
  ASSERT_TRUE(qv::testing::WriteFromAnotherProcess(DatabaseFile(), "delete from Qv_host_admin_login"));
  EXPECT_NE(get().find(kUpLoginScript), std::string::npos);
  EXPECT_NE(get().find(kUpLoginScript), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Db, HostHttpSqlite, ::testing::Values(Engine::SQLite),
                         [](const auto& info) { return qv::ado::testing::EngineName(info); });
