// The template editors through the host on both engines, over real HTTP: an administrator saves
// templates on the editors, and the other editor of the same columns and the public pages that
// read them show the new texts (labels expanded); a large style sheet is kept whole; the
// package links follow the site's quelvarin.conf; a GET changes nothing.
#include <gtest/gtest.h>
#include <httplib.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "frame/error_log.h"
#include "host/server.h"
#include "host/site_config.h"
#include "host/site_init.h"
#include "platform/ado/ado.h"
#include "platform/ado/connstr.h"
#include "platform/ado/testing.h"
#include "platform/web/codec.h"

namespace fs = std::filesystem;
using qv::ado::testing::Engine;

namespace {

constexpr const char* kAdminPassword = "Templ4te-admin";

fs::path SourceDir() {
  const char* s = std::getenv("QV_SOURCE_DIR");
  return s ? fs::path(s) : fs::path(QV_HOST_TEST_SOURCE_DIR);
}

// A demo site made by init, with a template-package site and a larger body limit in its
// configuration file, served on a free port of 127.0.0.1 from the source tree's host pages.
class EditorSite {
 public:
  explicit EditorSite(Engine engine) {
    std::string tmpl = (fs::temp_directory_path() / "qv-webtemp-XXXXXX").string();
    dir_ = ::mkdtemp(tmpl.data());
    qv::frame::SetErrorLogFolder(dir_);
    if (engine == Engine::PostgreSQL) pg_ = std::make_unique<qv::ado::testing::TestDatabase>(engine);
    qv::host::InitOptions opt;
    opt.site = dir_ / "site";
    opt.db_dir = SourceDir() / "db";
    opt.admin_password = kAdminPassword;
    opt.member_password = "any-member-pass";
    opt.admin_permissions = qv::host::AllAdminPermissionCodes();
    if (pg_) opt.connstr = pg_->connstr();
    qv::host::InitSite(opt);
    const fs::path conf = qv::host::SiteConfig::PathIn(opt.site);
    // A site that takes whole style sheets: the form post of a 2 MB sheet is larger than the
    // host's default body limit.
    std::ofstream(conf, std::ios::app) << "TemplatePackageSite=http://mb.example.com\nRequestBodyLimit=16777216\n";

    qv::host::HostSettings s;
    s.site = opt.site;
    s.config = qv::host::SiteConfig::Load(conf);
    s.pages_dir = SourceDir() / "host" / "pages";
    s.threads = 4;
    s.log_requests = false;
    connstr_ = s.config.connstr;
    server_ = std::make_unique<qv::host::HostServer>(std::move(s));
    port_ = server_->Bind("127.0.0.1", 0);
    thread_ = std::thread([this] { server_->Serve(); });
    for (int i = 0; i < 500 && !server_->IsRunning(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    cookie_ = Login();
  }
  ~EditorSite() {
    server_->Stop();
    thread_.join();
    qv::frame::SetErrorLogFolder(std::nullopt);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // A GET with the administrator's cookie.
  httplib::Result Get(const std::string& path) { return Client().Get(path, {{"Cookie", cookie_}}); }
  // A POST of `fields` as a form of this site, with the administrator's cookie.
  httplib::Result Post(const std::string& path, const httplib::Params& fields) {
    std::string body;
    for (const auto& [k, v] : fields)
      body += (body.empty() ? "" : "&") + qv::web::UrlEncode(k) + "=" + qv::web::UrlEncode(v);
    return Client().Post(path, {{"Cookie", cookie_}, {"Origin", Origin()}}, body,
                         "application/x-www-form-urlencoded");
  }
  // One stored template of row 1, read straight from the database.
  std::string Stored(const std::string& column) {
    auto conn = std::make_shared<qv::ado::Connection>();
    conn->Open(connstr_);
    auto rs = conn->Execute("select " + column + " from Qv_pelk_Temp where id=1");
    std::string text = rs->Get(column).Text();
    conn->Close();
    return text;
  }
  // Runs `sql` through a connection of this process's pool, beside the host's own.
  void Write(const std::string& sql) {
    auto conn = std::make_shared<qv::ado::Connection>();
    conn->Open(connstr_);
    conn->Execute(sql);
    conn->Close();
  }
  // Runs `sql` from another process: SQLite a child process with a handle of its own on the
  // site's file, PostgreSQL a session of its own on the server. True when it ran.
  bool WriteFromOutside(const std::string& sql) {
    const qv::ado::detail::ConnSpec spec = qv::ado::detail::ParseConnectionString(connstr_);
    if (spec.engine == qv::ado::detail::Engine::PostgreSQL) {
      PGconn* session = qv::ado::testing::ConnectOutside(connstr_);
      PGresult* res = PQexec(session, sql.c_str());
      const bool ok = PQresultStatus(res) == PGRES_COMMAND_OK;
      PQclear(res);
      PQfinish(session);
      return ok;
    }
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
      ::alarm(30);  // never left behind
      sqlite3* handle = nullptr;
      int rc = sqlite3_open_v2(spec.path.c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr);
      sqlite3_busy_timeout(handle, 10000);
      if (rc == SQLITE_OK) rc = sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr);
      sqlite3_close(handle);
      ::_exit(rc == SQLITE_OK ? 0 : 1);
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  std::string ProductId(const std::string& name) {
    auto conn = std::make_shared<qv::ado::Connection>();
    conn->Open(connstr_);
    auto rs = conn->Execute("select id from productshow where cpmc=?", {qv::vb::Variant(name)});
    std::string id = rs->Get("id").Text();
    conn->Close();
    return id;
  }

 private:
  std::string Origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  httplib::Client Client() const {
    httplib::Client c("127.0.0.1", port_);
    c.set_read_timeout(60, 0);
    return c;
  }
  std::string Login() {
    auto r = Client().Post("/admin/login.asp", {{"Origin", Origin()}},
                           std::string("username=admin&password=") + kAdminPassword,
                           "application/x-www-form-urlencoded");
    if (!r || r->status != 302) return "";
    const std::string set = r->get_header_value("Set-Cookie");
    return set.substr(0, set.find(';'));
  }

  fs::path dir_;
  std::unique_ptr<qv::ado::testing::TestDatabase> pg_;
  std::string connstr_;
  std::unique_ptr<qv::host::HostServer> server_;
  int port_ = -1;
  std::thread thread_;
  std::string cookie_;
};

bool Has(const std::string& text, std::string_view what) { return text.find(what) != std::string::npos; }

class TemplateEditorsHttp : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override {
    QV_REQUIRE_ENGINE(GetParam());
    site_ = std::make_unique<EditorSite>(GetParam());
  }
  std::unique_ptr<EditorSite> site_;
};

// css1 saved on the style-sheet editor is what the older editor shows and what the product
// page's {Qv_css1} inserts; a GET of the same save changes nothing.
TEST_P(TemplateEditorsHttp, StyleSheetReachesTheOtherEditorAndTheProductPage) {
  EditorSite& s = *site_;
  const std::string sheet = ".marker-css1{color:#123456;}\r\n.second{margin:0}";
  auto saved = s.Post("/admin/webtemp/tarvoni_css.asp?action=saveedit", {{"css1", sheet}});
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->status, 200);
  EXPECT_TRUE(Has(saved->body, "请勿输入非法字符！")) << "the sheet's \";\" trips the guard line";
  EXPECT_TRUE(Has(saved->body, "网站风格CSS样式表保存成功！"));
  EXPECT_EQ(s.Stored("css1"), sheet);

  auto older = s.Get("/admin/webtemp/tarvoni_css2.asp");
  ASSERT_TRUE(older);
  EXPECT_TRUE(
      Has(older->body, "<textarea name=\"css1\" id=\"css1\" cols=\"100\" rows=\"5\">" + sheet + "</textarea>"));
  EXPECT_TRUE(Has(older->body, "function admin_Size(")) << "the host page defines the resize function";

  const std::string id = s.ProductId("单片机控制芯片");
  ASSERT_FALSE(id.empty());
  auto product = s.Get("/productshow/offerdetail/detail.asp?sortid=2&typeid=21&typeid2=211&ttid=" + id);
  ASSERT_TRUE(product);
  EXPECT_TRUE(Has(product->body, ".marker-css1{color:#123456;}"));
  EXPECT_FALSE(Has(product->body, "{Qv_css1}"));

  auto by_get = s.Get("/admin/webtemp/tarvoni_css.asp?action=saveedit&css1=changed");
  ASSERT_TRUE(by_get);
  EXPECT_EQ(by_get->status, 200);
  EXPECT_FALSE(Has(by_get->body, "保存成功"));
  auto empty_post = s.Post("/admin/webtemp/tarvoni_css.asp?action=saveedit", {});
  ASSERT_TRUE(empty_post);
  EXPECT_EQ(empty_post->status, 200);
  EXPECT_FALSE(Has(empty_post->body, "保存成功"));
  EXPECT_EQ(s.Stored("css1"), sheet);
}

// Once the public pages have read a style sheet, a new one shows on the very next page, whichever
// of the host's workers and pooled connections serves it: saved on the editor, written by another
// connection of the host's process, written by another process.
TEST_P(TemplateEditorsHttp, ANewStyleSheetShowsOnTheNextPageAfterPagesShowedTheOldOne) {
  EditorSite& s = *site_;
  const std::string id = s.ProductId("单片机控制芯片");
  ASSERT_FALSE(id.empty());
  const auto pages_show = [&](const std::string& marker) {
    for (int k = 0; k < 8; ++k) {
      auto product = s.Get("/productshow/offerdetail/detail.asp?sortid=2&typeid=21&typeid2=211&ttid=" + id);
      ASSERT_TRUE(product);
      EXPECT_TRUE(Has(product->body, marker)) << "request " << k;
    }
  };
  const auto save = [&](const std::string& sheet) {
    auto saved = s.Post("/admin/webtemp/tarvoni_css.asp?action=saveedit", {{"css1", sheet}});
    ASSERT_TRUE(saved);
    EXPECT_TRUE(Has(saved->body, "网站风格CSS样式表保存成功！"));
  };
  save(".marker-saved{color:#111111}");
  pages_show(".marker-saved{color:#111111}");
  save(".marker-saved-again{color:#222222}");
  pages_show(".marker-saved-again{color:#222222}");
  s.Write("update Qv_pelk_Temp set css1 = '.marker-pool{color:#333333}' where id = 1");
  pages_show(".marker-pool{color:#333333}");
  ASSERT_TRUE(s.WriteFromOutside("update Qv_pelk_Temp set css1 = '.marker-outside{color:#444444}' where id = 1"));
  pages_show(".marker-outside{color:#444444}");
}

// info_index saved on the home-page editor is the news home page, its labels expanded.
TEST_P(TemplateEditorsHttp, HomePageTemplateReachesTheNewsHomePage) {
  EditorSite& s = *site_;
  auto saved = s.Post("/admin/webtemp/tarvoni_index.asp?action=saveedit",
                      {{"info_index", "<html><title>marker-home {Qv_Title}</title></html>"}});
  ASSERT_TRUE(saved);
  EXPECT_TRUE(Has(saved->body, "网站总模板保存成功！"));
  auto home = s.Get("/info/index.asp");
  ASSERT_TRUE(home);
  EXPECT_EQ(home->status, 200);
  EXPECT_TRUE(Has(home->body, "<html><title>marker-home 全球商贸网</title></html>")) << home->body.substr(0, 300);

  auto form = s.Get("/admin/webtemp/tarvoni_index.asp");
  ASSERT_TRUE(form);
  EXPECT_TRUE(Has(form->body, "<a href=\"http://mb.example.com/soft/mb/yj.rar\" target=\"_blank\">"))
      << "the package site comes from quelvarin.conf";
}

// A style sheet of two megabytes goes through the form post and back whole.
TEST_P(TemplateEditorsHttp, LargeStyleSheetIsKeptWhole) {
  EditorSite& s = *site_;
  std::string sheet;
  for (int n = 0; sheet.size() < (2u << 20); ++n)
    sheet += ".rule" + std::to_string(n) + "{color:#abcdef} /* 样式 */\r\n";
  auto saved = s.Post("/admin/webtemp/tarvoni_css.asp?action=saveedit", {{"css5", sheet}});
  ASSERT_TRUE(saved);
  EXPECT_TRUE(Has(saved->body, "网站风格CSS样式表保存成功！"))
      << saved->status << " " << saved->body.substr(0, 400);
  const std::string stored = s.Stored("css5");
  EXPECT_EQ(stored.size(), sheet.size());
  EXPECT_TRUE(stored == sheet) << "the stored sheet differs";
  auto form = s.Get("/admin/webtemp/tarvoni_css.asp");
  ASSERT_TRUE(form);
  EXPECT_TRUE(Has(form->body, "rows=\"5\">" + sheet + "</textarea>")) << "the form shows the sheet whole";
}

// info_detail saved on the older news editor is the news detail page; info_hot, which that
// editor does not own, keeps the hot-news page's template.
TEST_P(TemplateEditorsHttp, OlderNewsEditorReachesTheDetailPageAndLeavesHotNews) {
  EditorSite& s = *site_;
  const std::string hot = s.Stored("info_hot");
  auto saved = s.Post("/admin/webtemp/tarvoni_info_old.asp?action=saveedit",
                      {{"info_detail", "<p>marker-detail {Qv_Title}</p>"}, {"info_hot", "ignored"}});
  ASSERT_TRUE(saved);
  EXPECT_TRUE(Has(saved->body, "商业资讯模板保存成功！"));
  EXPECT_TRUE(Has(saved->body, "<a href='tarvoni_info.asp'>"));
  auto detail = s.Get("/info/detail/detail.asp?typeid=2&ttid=5");
  ASSERT_TRUE(detail);
  EXPECT_TRUE(Has(detail->body, "<p>marker-detail ")) << detail->body.substr(0, 300);
  EXPECT_FALSE(Has(detail->body, "{Qv_Title}"));
  EXPECT_EQ(s.Stored("info_hot"), hot);
  auto hot_page = s.Get("/info/hot/index.asp");
  ASSERT_TRUE(hot_page);
  EXPECT_TRUE(Has(hot_page->body, "<title>热点资讯 - "));
}

// The edit fields of an editor's form as a browser posts them back: each textarea's text with
// its character references decoded and the one line break a browser drops after the opening tag.
std::map<std::string, std::string> FormTexts(const std::string& html) {
  std::map<std::string, std::string> fields;
  const std::string open = "<textarea name=\"";
  for (size_t at = html.find(open); at != std::string::npos; at = html.find(open, at)) {
    const size_t name_end = html.find('"', at + open.size());
    const size_t text_at = html.find('>', name_end) + 1;
    const size_t text_end = html.find("</textarea>", text_at);
    std::string text = html.substr(text_at, text_end - text_at);
    if (text.starts_with("\r\n")) text.erase(0, 2);
    const std::pair<std::string_view, std::string_view> refs[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}};
    for (const auto& [ref, ch] : refs) {
      for (size_t i = text.find(ref); i != std::string::npos; i = text.find(ref, i + 1))
        text.replace(i, ref.size(), ch);
    }
    fields[html.substr(at + open.size(), name_end - at - open.size())] = text;
    at = text_end;
  }
  return fields;
}

// The road from the product and news editors to the public pages that read their templates:
// the administrator opens the editor, changes one template and posts the form back; the page
// that reads the template shows the new text with its labels expanded, and the editor's other
// templates keep their texts. A GET of "saveedit" with new texts changes none of them.
TEST_P(TemplateEditorsHttp, SectionTemplatesReachTheirPublicPages) {
  EditorSite& s = *site_;
  const std::string product = s.ProductId("单片机控制芯片");
  ASSERT_FALSE(product.empty());
  struct Road {
    std::string editor, column, page;
  };
  const Road roads[] = {
      {"tarvoni_productshow.asp", "productshow_detail",
       "/productshow/offerdetail/detail.asp?sortid=2&typeid=21&typeid2=211&ttid=" + product},
      {"tarvoni_productshow.asp", "productshow_type2",
       "/productshow/offerlist/offerlist.asp?sortid=2&typeid=21&typeid2=211"},
      {"tarvoni_info.asp", "info_list", "/info/community/list.asp?typeid=2"},
      {"tarvoni_info.asp", "info_detail", "/info/detail/detail.asp?typeid=2&ttid=5"},
      {"tarvoni_info.asp", "info_hot", "/info/hot/index.asp"},
  };
  const std::map<std::string, std::string> messages = {{"tarvoni_productshow.asp", "产品库库模板保存成功！"},
                                                       {"tarvoni_info.asp", "商业资讯模板保存成功！"}};
  for (const Road& r : roads) {
    SCOPED_TRACE(r.column);
    const std::string path = "/admin/webtemp/" + r.editor;
    auto form = s.Get(path);
    ASSERT_TRUE(form);
    std::map<std::string, std::string> texts = FormTexts(form->body);
    ASSERT_TRUE(texts.count(r.column));
    const std::map<std::string, std::string> before = texts;
    for (const auto& [column, text] : before) EXPECT_EQ(text, s.Stored(column)) << column << " shows as stored";

    texts[r.column] = "<p class=\"m\">marker-" + r.column + " {Qv_Title} &amp;</p>";
    httplib::Params post(texts.begin(), texts.end());
    post.emplace("B1", "确定修改设置");
    auto saved = s.Post(path + "?action=saveedit", post);
    ASSERT_TRUE(saved);
    EXPECT_TRUE(Has(saved->body, messages.at(r.editor)));
    for (const auto& [column, text] : before) {
      EXPECT_EQ(s.Stored(column), column == r.column ? texts[r.column] : text) << column;
    }

    auto shown = s.Get(r.page);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->status, 200);
    EXPECT_TRUE(Has(shown->body, "<p class=\"m\">marker-" + r.column + " 全球商贸网 &amp;</p>"))
        << shown->body.substr(0, 300);
    EXPECT_FALSE(Has(shown->body, "{Qv_"));
  }

  for (const char* editor : {"tarvoni_productshow.asp", "tarvoni_info.asp"}) {
    SCOPED_TRACE(editor);
    const std::string path = "/admin/webtemp/" + std::string(editor);
    auto form = s.Get(path);
    ASSERT_TRUE(form);
    const std::map<std::string, std::string> before = FormTexts(form->body);
    std::string query = "?action=saveedit";
    for (const auto& [column, text] : before) query += "&" + column + "=by-get";
    auto by_get = s.Get(path + query);
    ASSERT_TRUE(by_get);
    EXPECT_EQ(by_get->status, 200);
    EXPECT_FALSE(Has(by_get->body, "保存成功"));
    for (const auto& [column, text] : before) EXPECT_EQ(s.Stored(column), text) << column;
  }
  for (const Road& r : roads) {
    auto shown = s.Get(r.page);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(Has(shown->body, "marker-" + r.column + " 全球商贸网")) << r.page;
  }
}

INSTANTIATE_TEST_SUITE_P(Db, TemplateEditorsHttp, qv::ado::testing::AllEngines(),
                         [](const auto& info) { return qv::ado::testing::EngineName(info); });

}  // namespace
