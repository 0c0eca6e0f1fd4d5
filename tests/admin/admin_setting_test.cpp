// Page tests of the site-settings page (Class258, /admin/admin_setting.asp): the form for a
// sample row, the dispatch on "action", the save with its session values and footer, repeated
// unchanged saves, and the failed saves. A small "browser" reads the form back into a post.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "frame/fields.h"
#include "frame/page_object.h"
#include "platform/ado/ado.h"
#include "platform/ado/testing.h"
#include "platform/vb/functions.h"
#include "platform/web/codec.h"
#include "platform/web/web.h"
#include "tests/support/harness.h"

namespace qv::pages {
namespace {

using frame::testing::Engine;
using frame::testing::FormBody;
using frame::testing::PageHarness;
using vb::Variant;

constexpr std::string_view kSettings = "Quelvarin.Class258";
constexpr std::string_view kResultTable =
    "<table cellpadding=2 cellspacing=1 border=0 width=400 class=tableBorder align=center>"
    "<TR>"
    "<TH class=tableHeaderText colSpan=2 height=25>保存网站信息</TH>"
    "<TR><tr><td height=85 valign=top class=forumRow><div align=center><br><br>网站配置保存成功！</div></td></tr>"
    "<tr align=center><td height=30 class=forumRowHighlight><a href='admin_setting.asp'>&lt;&lt; 返回上一页</a></td>"
    "</tr>"
    "</table>"
    "<br><br>";
constexpr std::string_view kFormOpening =
    "   \r\n"
    "<form action=\"admin_setting.asp?action=save\" method=\"post\" name=\"form\">\r\n"
    "  <table width=\"98%\" border=0 align=center cellpadding=3 cellspacing=1 class=tableBorder>\r\n"
    "    <tbody>\r\n"
    "      <tr>\r\n"
    "        <th class=tableHeaderText colspan=2 height=25>网站基本信息设置</th>\r\n";
constexpr std::string_view kFormClosing =
    "      </tr>\r\n"
    "      <td height=23 colspan=\"2\" class=\"forumRowHighlight\" align=\"center\"><input type=\"submit\" name=\"Submit\" value=\"保存设置\">\r\n"
    "  &nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;\r\n"
    "        <input type=\"reset\" name=\"Submit2\" value=\"重&nbsp;&nbsp;&nbsp;&nbsp;置\"></td>\r\n"
    "    </tr>\r\n"
    "  </table>\r\n"
    "  <span class=\"forumRow\"> <span class=\"forumRowHighlight\"> &nbsp;&nbsp; </span></span>\r\n"
    "</form>\r\n";

// ---- A small browser: the fields a form posts, in document order ------------------------------

using Post = std::vector<std::pair<std::string, std::string>>;

std::string DecodeEntities(std::string s) {
  for (auto [from, to] :
       {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&nbsp;", "\u00a0"}, {"&amp;", "&"}}) {
    s = vb::Replace(s, from, to);
  }
  return s;
}

std::map<std::string, std::string> Attributes(const std::string& tag) {
  std::map<std::string, std::string> attrs;
  static const std::regex kAttr(R"re((\w+)(?:="([^"]*)")?)re");
  for (std::sregex_iterator it(tag.begin(), tag.end(), kAttr), end; it != end; ++it) {
    attrs[(*it)[1]] = (*it)[2].matched ? DecodeEntities((*it)[2]) : "";
  }
  return attrs;
}

// What submitting the form with its "Submit" button posts: text and password inputs, checked
// radio buttons, text areas and the selected (or first) option of each list.
Post ReadForm(const std::string& html) {
  Post post;
  static const std::regex kControl(
      R"re(<input ([^>]*)>|<textarea ([^>]*)>([\s\S]*?)</textarea>|<select ([^>]*)>([\s\S]*?)</select>)re");
  static const std::regex kOption(R"re(<option ([^>]*)>)re");
  for (std::sregex_iterator it(html.begin(), html.end(), kControl), end; it != end; ++it) {
    const std::smatch& m = *it;
    if (m[1].matched) {
      auto a = Attributes(m[1]);
      const std::string type = a["type"];
      if (type == "text" || type == "password" || (type == "radio" && a.count("checked")) ||
          (type == "submit" && a["name"] == "Submit")) {
        post.emplace_back(a["name"], a["value"]);
      }
    } else if (m[2].matched) {
      post.emplace_back(Attributes(m[2])["name"], DecodeEntities(m[3]));
    } else {
      const std::string options = m[5];
      std::string chosen;
      bool first = true;
      for (std::sregex_iterator o(options.begin(), options.end(), kOption); o != end; ++o) {
        auto a = Attributes((*o)[1]);
        if (first || a.count("selected")) chosen = a["value"];
        if (a.count("selected")) break;
        first = false;
      }
      post.emplace_back(Attributes(m[4])["name"], chosen);
    }
  }
  return post;
}

void SetValue(Post& post, const std::string& name, const std::string& value) {
  for (auto& [k, v] : post) {
    if (k == name) {
      v = value;
      return;
    }
  }
  post.emplace_back(name, value);
}
void Remove(Post& post, const std::string& name) {
  std::erase_if(post, [&](const auto& kv) { return kv.first == name; });
}

// ---- Running the page ------------------------------------------------------------------------

// One site for several requests. The harness keeps only its latest page object; releasing the
// one before it while the next is created would empty the thread's page context under the new
// one, so the earlier objects are kept here and go first at the end.
struct Site {
  explicit Site(Engine engine) : h(engine) {}
  PageHarness h;
  std::vector<frame::PageObjectRef> kept;
};

// Runs the page (blocks 1 to 6) and returns what Velmarto4 wrote.
std::string EditorOutput(Site& site) {
  PageHarness& h = site.h;
  h.Create(kSettings);
  site.kept.push_back(frame::CurrentPageObject());
  for (int n : {1, 2, 3}) {
    if (h.Ended() || !h.RunBlock(n)) return "";
  }
  const size_t before = h.Body().size();
  h.RunBlock(4);
  std::string out = h.Body().substr(before);
  h.RunBlock(6);
  return out;
}
std::string GetForm(Site& site) {
  site.h.Query("").Form("").Method("GET");
  return EditorOutput(site);
}
std::string Save(Site& site, const Post& post) {
  site.h.Query("action=save").Form(FormBody(post)).Method("POST");
  return EditorOutput(site);
}

// Every settings column of row 1, as the pages read them.
std::map<std::string, std::string> StoredRow(PageHarness& h, int id = 1) {
  std::map<std::string, std::string> row;
  for (std::string_view name : frame::kSiteConfigFieldNames) {
    const std::string column = name == "add" ? "[add]" : std::string(name);
    row[std::string(name)] = h.Scalar("select " + column + " from Qv_web_config where id=?", {Variant(id)}).Text();
  }
  return row;
}
std::string Stored(PageHarness& h, std::string_view column) {
  const std::string c = column == "add" ? "[add]" : std::string(column);
  return h.Scalar("select " + c + " from Qv_web_config where id=1").Text();
}
void Store(PageHarness& h, std::string_view column, Variant value) {
  h.Exec("update Qv_web_config set " + std::string(column) + "=? where id=1", {std::move(value)});
}

bool Has(const std::string& text, std::string_view what) { return text.find(what) != std::string::npos; }

class SettingsTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override { QV_REQUIRE_ENGINE(GetParam()); }
};

// ---- The form --------------------------------------------------------------------------------

TEST_P(SettingsTest, FormShowsASampleRow) {
  Site site(GetParam());
  PageHarness& h = site.h;
  Store(h, "weboff_on", Variant(1));
  Store(h, "reg_y_n", Variant(0));
  Store(h, "email_off", Variant(0));
  Store(h, "Sx_off", Variant(2));             // a number that is neither button
  Store(h, "Info_yzm_off", Variant::Null());  // not a number at all
  Store(h, "Jfamily", Variant("楷体_GB2312"));
  Store(h, "html_shtml", Variant("HTML"));
  Store(h, "Stopreadme", Variant("<b>维护</b> &nbsp; </textarea>"));
  Store(h, "emailpass", Variant("s3cret-pass"));
  Store(h, "WebName", Variant("Tom''s &amp; Co"));
  Store(h, "Web_description", Variant::Null());
  Store(h, "bbs_off", Variant(1));
  Store(h, "bbsUrl", Variant("http://bbs.example.com/"));
  Store(h, "blog_off", Variant(0));
  Store(h, "blogUrl", Variant("http://blog.example.com/"));
  h.AdminLogin("admin", {"01"});
  const std::string form = EditorOutput(site);

  EXPECT_EQ(form.rfind(kFormOpening, 0), 0u);
  EXPECT_EQ(form.substr(form.size() - kFormClosing.size()), kFormClosing);
  const std::pair<std::string_view, bool> marks[] = {
      {"name=\"weboff_on\" value=\"0\">正常运行", true},
      {"name=\"weboff_on\" value=\"1\" checked>关闭", true},
      {"name=\"reg_y_n\" value=\"0\" checked>是", true},
      {"name=\"email_off\" value=\"0\" checked>开", true},
      {"name=\"Sx_off\" value=\"1\">是", true},
      {"name=\"Sx_off\" value=\"0\">否", true},
      {"name=\"Info_yzm_off\" value=\"1\">是", true},
      {"name=\"Info_yzm_off\" value=\"0\">否", true},
      {"name=\"html_shtml\" value=\"html\" checked>html", true},
      {"name=\"html_shtml\" value=\"shtml\">shtml", true},
      {"<option value=\"楷体_GB2312\" selected>楷体</option>", true},
      {"<textarea name=\"StopReadme\" cols=\"55\" rows=\"5\">&lt;b&gt;维护&lt;/b&gt; &amp;nbsp; &lt;/textarea&gt;</textarea>",
       true},
      {"<input name=\"emailpass\" type=\"password\" value=\"\" size=\"45\">", true},
      {"s3cret-pass", false},
      {"<input name=\"WebName\" type=\"text\" value=\"Tom's &amp; Co\" size=\"45\">", true},
      {"<textarea name=\"web_description\" cols=\"55\" rows=\"3\"></textarea>", true},
      {"<input name=\"bbsUrl\" type=\"text\" value=\"http://bbs.example.com/\" size=\"45\">", true},
      {"name=\"blogUrl\"", false},
      {"name=\"newsUrl\"", false},
      {"name=\"bizrepic\"", false},
      {"name=\"newspic\"", false},
  };
  for (auto [text, present] : marks) EXPECT_EQ(Has(form, text), present) << text;
  std::string::size_type selected = 0;
  int selections = 0;
  while ((selected = form.find(" selected", selected + 1)) != std::string::npos) ++selections;
  EXPECT_EQ(selections, 1);
  EXPECT_TRUE(h.ErrorLog().empty());
}

// The buttons a stored switch preselects where the form's wording turns the values round: the
// static-page switches ask whether to switch off ("是" is 0), the extension compares text, and
// an integration address shows only while its switch is 1.
TEST_P(SettingsTest, OptionsPreselectTheStoredValue) {
  struct Case {
    std::string_view column;
    Variant stored;
    std::string_view shown;
  } cases[] = {
      {"html_shtml", Variant("shtml"), "name=\"html_shtml\" value=\"shtml\" checked>shtml"},
      {"html_shtml", Variant(""), "name=\"html_shtml\" value=\"html\" checked>html"},
      {"html_off", Variant(1), "name=\"html_off\" value=\"1\" checked>否"},
      {"html_off", Variant(0), "name=\"html_off\" value=\"0\" checked>是"},
      {"Sort_off", Variant(1), "name=\"Sort_off\" value=\"1\" checked>否"},
      {"Userweb_off", Variant(1), "name=\"Userweb_off\" value=\"1\" checked>是"},
      {"Info_jj_off", Variant(0), "name=\"Info_jj_off\" value=\"0\" checked>否"},
      {"cityinfokey", Variant(0), "name=\"cityinfokey\" value=\"0\" checked>需要审核"},
      {"news_off", Variant(1),
       "新闻系统会员中心路径：<input name=\"newsUrl\" type=\"text\" value=\"\" size=\"45\">"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.column) + "=" + c.stored.Text());
    Site site(GetParam());
    Store(site.h, c.column, c.stored);
    site.h.AdminLogin("admin", {"01"});
    const std::string form = EditorOutput(site);
    EXPECT_TRUE(Has(form, c.shown));
    EXPECT_TRUE(form.ends_with(kFormClosing));
  }
}

// A form request that the guard refuses: its line, then the whole form over empty fields, since
// no settings were loaded; nothing is logged or stored.
TEST_P(SettingsTest, GuardRefusedFormRequestShowsEmptyFields) {
  Site site(GetParam());
  PageHarness& h = site.h;
  const auto before = StoredRow(h);
  h.Query("x=select").AdminLogin("admin", {"01"});
  const std::string form = EditorOutput(site);
  EXPECT_EQ(h.Body().rfind("请勿输入非法字符！", 0), 0u);
  EXPECT_EQ(form.rfind(kFormOpening, 0), 0u);
  EXPECT_TRUE(form.ends_with(kFormClosing));
  EXPECT_TRUE(Has(form, "<input name=\"WebName\" type=\"text\" value=\"\" size=\"45\">"));
  EXPECT_FALSE(Has(form, "全球商贸网"));
  EXPECT_EQ(StoredRow(h), before);
  EXPECT_TRUE(h.ErrorLog().empty());
}

// Row classes alternate by section as the form's layout gives them; both cells of a row share
// the class, and rows under one label cell keep that cell's class.
TEST_P(SettingsTest, RowClassesAlternateBySection) {
  Site site(GetParam());
  PageHarness& h = site.h;
  h.AdminLogin("admin", {"01"});
  const std::string form = EditorOutput(site);

  std::string shown;
  static const std::regex kRow(R"re(<tr>\r\n((?:        <td[^\r]*\r\n)+)      </tr>)re");
  static const std::regex kCellClass(R"re(<td[^>]*class="(\w+)")re");
  for (std::sregex_iterator it(form.begin(), form.end(), kRow), end; it != end; ++it) {
    const std::string cells = (*it)[1];
    std::set<std::string> classes;
    for (std::sregex_iterator c(cells.begin(), cells.end(), kCellClass); c != end; ++c) classes.insert((*c)[1]);
    ASSERT_EQ(classes.size(), 1u) << cells;
    shown += *classes.begin() == "forumRow" ? "R" : "H";
  }
  EXPECT_EQ(shown,
            "RHRHRHHRHRHRH"      // site (the two site-name rows share one label)
            "HRHRHR"             // mail
            "HHHHRH"             // watermark (four rows under the picture-path label)
            "HRHRHRHRHR"         // company
            "HRHRHRHRHRHRHRH");  // options
}

// ---- Dispatch --------------------------------------------------------------------------------

// The form only without an action, the save only for "save" exactly and only for this form's
// own post; anything else writes nothing and changes nothing.
TEST_P(SettingsTest, DispatchesOnTheAction) {
  Site source(GetParam());
  source.h.AdminLogin("admin", {"01"});
  Post full = ReadForm(GetForm(source));
  SetValue(full, "WebName", "改过的名字");

  struct Case {
    std::string query;
    std::string body;  // "" for a GET
    bool form;
    bool saved;
  } cases[] = {
      {"", "", true, false},
      {"action=", "", true, false},
      {"action=save", FormBody(full), false, true},
      {"", FormBody(full) + "&action=save", false, true},      // found in the form
      {"action=save", "", false, false},                       // a link, not a post
      {"action=save", "WebName=x&Stopreadme=", false, false},  // not this page's form
      {"action=Save", FormBody(full), false, false},
      {"action=save%20", FormBody(full), false, false},
      {"action=list", FormBody(full), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query + " | " + c.body.substr(0, 30));
    Site site(GetParam());
    PageHarness& h = site.h;
    const auto before = StoredRow(h);
    h.Query(c.query).Form(c.body).Method(c.body.empty() ? "GET" : "POST").AdminLogin("admin", {"01"});
    const std::string out = EditorOutput(site);
    EXPECT_EQ(out.rfind(kFormOpening, 0) == 0, c.form);
    EXPECT_EQ(out == kResultTable, c.saved);
    if (!c.form && !c.saved) {
      EXPECT_EQ(out, "");
    }
    EXPECT_EQ(StoredRow(h) != before, c.saved);
    EXPECT_TRUE(h.ErrorLog().empty());
  }
}

// ---- Save ------------------------------------------------------------------------------------

TEST_P(SettingsTest, SaveStoresCleanedValuesAndSetsTheSession) {
  Site site(GetParam());
  PageHarness& h = site.h;
  Store(h, "blog_off", Variant(0));  // its address input is not shown, so not posted
  Store(h, "blogUrl", Variant("http://blog.example.com/"));
  h.AdminLogin("admin", {"01"});
  const auto before = StoredRow(h);
  Post post = ReadForm(GetForm(site));
  SetValue(post, "WebName", "  Tom <Shop> & A--B  ");
  SetValue(post, "WebUrl1", "shop.example.com");
  SetValue(post, "StopReadme", "  <p>暂停服务</p>  ");
  SetValue(post, "emailpass", "new-pass");
  SetValue(post, "cityinfokey", "0");
  SetValue(post, "cityexpokey", "0");
  SetValue(post, "cityVIPinfokey", "0");
  Remove(post, "reg_y_n");  // no button chosen: nothing posted

  const std::string out = Save(site, post);
  EXPECT_EQ(out, kResultTable);
  EXPECT_TRUE(h.ErrorLog().empty()) << h.ErrorLogTexts().front();

  EXPECT_EQ(Stored(h, "WebName"), "Tom &lt;Shop&gt; &amp; A—B");
  EXPECT_EQ(Stored(h, "Stopreadme"), "  <p>暂停服务</p>  ");
  EXPECT_EQ(Stored(h, "emailpass"), "new-pass");
  EXPECT_EQ(Stored(h, "reg_y_n"), "");
  EXPECT_EQ(Stored(h, "cityVIPinfokey"), "0");
  EXPECT_EQ(Stored(h, "bizrepic"), before.at("bizrepic"));
  EXPECT_EQ(Stored(h, "newspic"), before.at("newspic"));
  EXPECT_EQ(Stored(h, "Jfamily"), before.at("Jfamily"));
  EXPECT_EQ(Stored(h, "blog_off"), "0");
  EXPECT_EQ(Stored(h, "blogUrl"), "");

  // The approval switches go into the session; cityVIPinfokey does not.
  web::Session& session = frame::Session();
  EXPECT_EQ(session.Get("cityinfokey").Text(), "0");
  EXPECT_EQ(session.Get("cityexpokey").Text(), "0");
  EXPECT_EQ(session.Get("cityjobzpkey").Text(), "1");
  EXPECT_EQ(session.Get("citycpkey").Text(), "1");
  EXPECT_TRUE(session.Get("cityVIPinfokey").is_empty());

  // The footer of the same response shows the posted name and short address; its link stays
  // the one the prologue built from the stored address.
  EXPECT_TRUE(Has(h.Body(), "      Tom &lt;Shop&gt; &amp; A—B, ")) << h.Body();
  EXPECT_TRUE(
      Has(h.Body(),
          "<a href=\"http://localhost:8080/\" target=\"_blank\"><font color=#708796><b>·</b>shop.example.com"));
  EXPECT_FALSE(Has(h.Body(), "new-pass"));

  // An empty password box keeps the stored password.
  post = ReadForm(GetForm(site));
  EXPECT_EQ(Save(site, post), kResultTable);
  EXPECT_EQ(Stored(h, "emailpass"), "new-pass");
}

// Saving the form as it was shown stores exactly what was stored, however often it is repeated.
// (The request guard refuses posts with an apostrophe, ";" or "(", so the texts hold none.)
TEST_P(SettingsTest, UnchangedSavesKeepEveryText) {
  Site site(GetParam());
  PageHarness& h = site.h;
  Store(h, "WebName", Variant("Tom &amp; Co &quot;1&quot;"));
  Store(h, "Web_description", Variant("A&lt;B&gt; &amp; —；"));
  Store(h, "Stopreadme", Variant(" <b>维护</b> </textarea> <br> "));
  Store(h, "bbs_off", Variant(1));
  Store(h, "bbsUrl", Variant("http://bbs.example.com/?a=1&amp;b=2"));
  Store(h, "emailinfo", Variant("第一行\r\n第二行"));
  h.AdminLogin("admin", {"01"});
  const auto stored = StoredRow(h);

  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(Save(site, ReadForm(GetForm(site))), kResultTable);
    const auto now = StoredRow(h);
    for (const auto& [column, value] : stored) EXPECT_EQ(now.at(column), value) << column;
  }
  EXPECT_TRUE(h.ErrorLog().empty());
}

// ---- Refusals and failed saves -----------------------------------------------------------------

TEST_P(SettingsTest, AccessCheckRefusals) {
  {
    Site site(GetParam());
    PageHarness& h = site.h;
    const auto outcome = h.Run(kSettings);
    EXPECT_EQ(outcome.blocks_run, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(h.Body().ends_with("<script language='javascript'>this.location.href='login.asp';</SCRIPT>"));
  }
  {
    Site site(GetParam());
    PageHarness& h = site.h;
    h.AdminLogin("admin", {"1", "03"});  // "1" is not "01"
    const auto outcome = h.Run(kSettings);
    EXPECT_EQ(outcome.blocks_run, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(h.Location(), "err.asp");
  }
}

// A save that cannot be written stores nothing, logs one line and shows no success: the guard's
// refusal writes no result table, a row that cannot be stored shows the failure in its place.
TEST_P(SettingsTest, FailedSavesStoreNothing) {
  struct Case {
    std::string name;
    std::string description;  // posted META description
    bool move_row;            // the settings row no longer has id 1
    bool refuse_update;       // the database refuses every update of the settings
  } cases[] = {
      {"guard word inside a word", "brand new", false, false},
      {"no row 1", "plain", true, false},
      {"the update refused", "plain", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Site site(GetParam());
    PageHarness& h = site.h;
    h.AdminLogin("admin", {"01"});
    Post post = ReadForm(GetForm(site));
    SetValue(post, "web_description", c.description);
    SetValue(post, "WebName", "不应保存");
    if (c.move_row) h.Exec("update Qv_web_config set id=2 where id=1");
    if (c.refuse_update) frame::testing::RefuseWrites(h, "UPDATE", "Qv_web_config", "id", 1);
    const int id = c.move_row ? 2 : 1;
    const auto before = StoredRow(h, id);

    const std::string out = Save(site, post);
    if (c.move_row || c.refuse_update) {
      EXPECT_NE(out.find("<br><br>保存失败：信息未能保存，请稍后再试。</div>"), std::string::npos) << out;
      EXPECT_EQ(out.find("网站配置保存成功"), std::string::npos) << out;
    } else {
      EXPECT_EQ(out, "");
    }
    EXPECT_EQ(StoredRow(h, id), before);
    const auto log = h.ErrorLogTexts();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].rfind("\\admin\\admin_setting.asp, Velmarto4: ", 0), 0u) << log[0];
    if (!c.move_row && !c.refuse_update) {
      EXPECT_EQ(h.Body().rfind("请勿输入非法字符！", 0), 0u);
    }
    EXPECT_TRUE(frame::Session().Get("cityinfokey").is_empty());
  }
}

class SettingsReadOnlyTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override { QV_REQUIRE_ENGINE(GetParam()); }
};

// A database whose new transactions only read (the page's connection is a new one): the save
// shows the failure in place of the success table, stores nothing and logs one line.
TEST_P(SettingsReadOnlyTest, ASaveOnAReadOnlyDatabaseSaysNothingWasStored) {
  Site site(GetParam());
  PageHarness& h = site.h;
  h.AdminLogin("admin", {"01"});
  Post post = ReadForm(GetForm(site));
  SetValue(post, "WebName", "不应保存");
  const auto before = StoredRow(h);
  h.Exec("alter database " + h.Scalar("select current_database()").Text() +
         " set default_transaction_read_only = on");
  ado::ClosePooledConnections();

  const std::string out = Save(site, post);
  EXPECT_NE(out.find("<br><br>保存失败：信息未能保存，请稍后再试。</div>"), std::string::npos) << out;
  EXPECT_EQ(out.find("网站配置保存成功"), std::string::npos) << out;
  EXPECT_EQ(StoredRow(h), before);
  const auto log = h.ErrorLogTexts();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].rfind("\\admin\\admin_setting.asp, Velmarto4: ", 0), 0u) << log[0];
}

INSTANTIATE_TEST_SUITE_P(Db, SettingsTest, ado::testing::AllEngines(), ado::testing::EngineName);
INSTANTIATE_TEST_SUITE_P(Db, SettingsReadOnlyTest, ::testing::Values(Engine::PostgreSQL),
                         ado::testing::EngineName);

}  // namespace
}  // namespace qv::pages
