// The page prologue against a real database (SQLite, and PostgreSQL when available): settings
// load, its failure modes, the URL parameter check with its log row, the display fields, the
// footer and the site-name block.
#include "frame/prologue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "frame/fields.h"
#include "platform/ado/ado.h"
#include "platform/ado/connstr.h"
#include "platform/vb/clock.h"
#include "platform/vb/functions.h"
#include "platform/vb/script_error.h"
#include "platform/web/codec.h"
#include "platform/web/objects.h"
#include "tests/support/forked_writer.h"
#include "tests/support/harness.h"

namespace qv::frame {
namespace {

using ado::testing::Engine;
using qv::testing::WriteFromAnotherProcess;
using testing::HarnessOptions;
using testing::PageHarness;
using vb::Variant;

void Mark(PageObject&) { Response().Write(Variant("[next]")); }

// Plain prologue, then a marker block.
const PageClass kPlain({.class_name = "Class9121",
                        .page_path = "\\admin\\frametest\\plain.asp",
                        .fields = Fields(kPrologueFields, kCounterFields),
                        .blocks = {{1, PagePrologue}, {2, Mark}}});
QV_PAGE_CLASS(kPlain);

// Guarded prologue, a marker, the footer and the site name.
const PageClass kGuarded({.class_name = "Class9122",
                          .page_path = "\\admin\\frametest\\guarded.asp",
                          .fields = Fields(kPrologueFields, kCounterFields),
                          .blocks = {{1, GuardedPagePrologue}, {2, Mark}, {3, SiteFooter}, {4, WebNameBlock}}});
QV_PAGE_CLASS(kGuarded);

// Two plain runs, as most administrator pages have.
const PageClass kTwice({.class_name = "Class9123",
                        .page_path = "\\admin\\frametest\\twice.asp",
                        .fields = Fields(kPrologueFields, kCounterFields),
                        .blocks = {{1, PagePrologue}, {2, PagePrologue}}});
QV_PAGE_CLASS(kTwice);

// Three plain runs.
const PageClass kThrice({.class_name = "Class9126",
                         .page_path = "\\admin\\frametest\\thrice.asp",
                         .fields = Fields(kPrologueFields, kCounterFields),
                         .blocks = {{1, PagePrologue}, {2, PagePrologue}, {3, PagePrologue}}});
QV_PAGE_CLASS(kThrice);

// A statistics page: the counters are helpers of the class.
Helper Counter(std::string name, int value) {
  return Helper{std::move(name), {}, [value](PageObject&, HelperArgs&, Variant& r) { r = Variant(value); }};
}
const PageClass kCounting({.class_name = "Class9124",
                           .page_path = "\\info\\frametest\\counting.asp",
                           .fields = Fields(kPrologueFields, "todayinfot"),
                           .blocks = {{1, GuardedPagePrologue}},
                           .helpers = {Counter("allQv_User", 12345), Counter("allinfo_sale", 1234567),
                                       Counter("allinfo_buy", 7), Counter("todayinfo_sale", 3),
                                       Counter("todayinfo_buy", 4), Counter("zixun_all", 99)}});
QV_PAGE_CLASS(kCounting);

// A statistics page whose counters note how often they are asked; "allinfo_buy" gives nothing
// on its first call (as a failing count does) and 7 after.
std::map<std::string, int> g_asked;
Helper NotedCounter(std::string name, int value) {
  return Helper{name, {}, [name, value](PageObject&, HelperArgs&, Variant& r) {
                  const int asked = ++g_asked[name];
                  if (name == "allinfo_buy" && asked == 1) return;
                  r = Variant(value);
                }};
}
const PageClass kNoting({.class_name = "Class9125",
                         .page_path = "\\info\\frametest\\noting.asp",
                         .fields = Fields(kPrologueFields),
                         .blocks = {{1, GuardedPagePrologue}},
                         .helpers = {NotedCounter("allQv_User", 12345), NotedCounter("allinfo_buy", 7),
                                     NotedCounter("todayinfo_sale", 3), NotedCounter("sort_all", 5)}});
QV_PAGE_CLASS(kNoting);

class Prologue : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override { QV_REQUIRE_ENGINE(GetParam()); }
  HarnessOptions Options() const {
    HarnessOptions o;
    o.engine = GetParam();
    return o;
  }
};

TEST_P(Prologue, LoadsTheSettingsAndFillsTheDisplayFields) {
  PageHarness h(Options());
  h.Exec("update Qv_web_config set bbsUrl = NULL, Jsize = '14'");
  h.Cookie("Myworldname", "%E5%B0%8F%E7%8E%8B");
  auto out = h.Run("Class9121");
  EXPECT_EQ(out.blocks_run, (std::vector<int>{1, 2}));
  EXPECT_EQ(h.Body(), "[next]");
  EXPECT_TRUE(h.ErrorLog().empty());

  PageObject& p = h.Page();
  EXPECT_EQ(p[f::ProgramLb].Text(), "SQL");
  EXPECT_EQ(p[f::connstr].Text(), h.ConnStr());
  auto conn = p[f::conn].TryAs<ado::Connection>();
  ASSERT_TRUE(conn);
  EXPECT_EQ(conn->State(), ado::adStateOpen);
  EXPECT_EQ(conn->CommandTimeout(), 20);
  EXPECT_TRUE(p[f::rsconfig].is_nothing());
  EXPECT_EQ(p[f::sqlconfig].Text(), "select * from Qv_web_config");

  // Every setting as text: integers as their digits, NULL as "".
  EXPECT_EQ(p[f::WebName].Text(), "全球商贸网");
  EXPECT_TRUE(p[f::html_off].is_string());
  EXPECT_EQ(p[f::html_off].Text(), "0");
  EXPECT_EQ(p[f::cityinfokey].Text(), "1");
  EXPECT_TRUE(p[f::bbsUrl].is_string());
  EXPECT_EQ(p[f::bbsUrl].Text(), "");
  EXPECT_EQ(p[f::add].Text(), "北京市海淀区中关村大街1号");
  EXPECT_EQ(p[f::Jsize].Text(), "14");
  EXPECT_EQ(p[f::emailpass].Text(), "change-me");
  EXPECT_EQ(vb::CLng(p[f::userlock]), 1);
  EXPECT_EQ(p[f::Web_url].Text(), "http://localhost:8080/");

  // Display fields.
  EXPECT_EQ(p[f::Qv_WebUrl].Text(), "http://localhost:8080");
  EXPECT_EQ(p[f::Qv_Title].Text(), "全球商贸网");
  EXPECT_EQ(p[f::Qv_tel].Text(), "010-12345678");
  EXPECT_EQ(p[f::Qv_L_SYSTEMTEL].Text(), "010-12345678");
  EXPECT_EQ(p[f::Qv_Web_Url].Text(), "http://localhost:8080/");
  EXPECT_EQ(p[f::Qv_FormatDatedate].Text(), "2008年07月05日");
  EXPECT_EQ(p[f::Qv_dates].Text(), "2008.7");
  EXPECT_EQ(p[f::Qv_nows].type(), vb::VarType::Date);
  EXPECT_EQ(p[f::Qv_nows].as_date(), vb::MakeDate(2008, 7, 5, 10, 30, 0));
  EXPECT_EQ(p[f::Qv_Myworldname].Text(), "小王");
  // Pages without statistics: empty counters, their sum 0, formatted as 0.
  EXPECT_TRUE(p[f::Qv_allQv_User].is_empty());
  EXPECT_TRUE(p[f::Qv_todayinfo_sale].is_empty());
  EXPECT_TRUE(vb::Equals(p[f::Qv_todayinfot], Variant(0)));
  EXPECT_TRUE(p[f::Qv_todayinfot].is_number());
  EXPECT_EQ(p[f::Qv_formatnumberUser].Text(), "0");
  EXPECT_TRUE(p[f::Qv_post].is_empty());
  EXPECT_TRUE(p[f::Qv_L_TOTALREC].is_empty());
  EXPECT_EQ(p[f::Qv_TEXTAREAs].Text().substr(0, 38), "<TEXTAREA name=content cols=\"18\" rows=");
  EXPECT_EQ(p[f::Qv_TEXTAREAs].Text().substr(p[f::Qv_TEXTAREAs].Text().size() - 13), "</TEXTAREA>\r\n");
  EXPECT_NE(p[f::Qv_TEXTAREAs301].Text().find("id=\"content\""), std::string::npos);
  EXPECT_EQ(p[f::Qv_TEXTAREAs201].Text().find("id=\"content\""), std::string::npos);
}

TEST_P(Prologue, TheCommentBoxesAreWrittenExactly) {
  const std::string grey =
      "style='border-color: #9A9A9A;color: #000000; border-style: solid; border-top-width: 1px; "
      "border-right-width: 1px; border-bottom-width: 1px; border-left-width: 1px'></TEXTAREA>\r\n";
  const struct {
    const Field& field;
    std::string text;
  } cases[] = {
      {f::Qv_TEXTAREAs,
       "<TEXTAREA name=content cols=\"18\" rows=3 style=\"BORDER-RIGHT: #7e9eb7 1px solid; BORDER-TOP: "
       "#7e9eb7 1px solid; BORDER-LEFT: #7e9eb7 1px solid; COLOR: #000000; BORDER-BOTTOM: #7e9eb7 1px "
       "solid\"></TEXTAREA>\r\n"},
      {f::Qv_TEXTAREAs201, "<TEXTAREA name=content cols=\"40\" rows=3 " + grey},
      {f::Qv_TEXTAREAs301, "<TEXTAREA name=content cols=\"25\" rows=3 id=\"content\" " + grey},
      {f::Qv_TEXTAREAs401, "<TEXTAREA name=content cols=\"30\" rows=3 " + grey},
  };
  PageHarness h(Options());
  h.Run("Class9121");
  for (const auto& c : cases) EXPECT_EQ(h.Page()[c.field].Text(), c.text) << c.field.name();
}

TEST_P(Prologue, StatisticsPagesTakeTheirCountsFromTheirOwnCounters) {
  PageHarness h(Options());
  h.Run("Class9124");
  PageObject& p = h.Page();
  EXPECT_EQ(vb::CLng(p[f::Qv_allQv_User]), 12345);
  EXPECT_EQ(p[f::Qv_formatnumberUser].Text(), "12,345");
  EXPECT_EQ(p[f::Qv_formatnumbersale].Text(), "1,234,567");
  EXPECT_EQ(p[f::Qv_formatnumberall].Text(), "0");  // no counter of that name: empty
  EXPECT_EQ(vb::CLng(p[f::Qv_zixun_all]), 99);
  EXPECT_EQ(vb::CLng(p[f::Qv_todayinfot]), 7);
  EXPECT_TRUE(p.field("todayinfot").is_empty()) << "the page's own field is left alone";
}

TEST_P(Prologue, ACounterShownTwiceIsAskedAgainOnlyWhenItGaveNothing) {
  g_asked.clear();
  PageHarness h(Options());
  h.Run("Class9125");
  PageObject& p = h.Page();
  const std::map<std::string, int> asked{
      {"allQv_User", 1}, {"allinfo_buy", 2}, {"sort_all", 1}, {"todayinfo_sale", 1}};
  EXPECT_EQ(g_asked, asked);
  EXPECT_EQ(vb::CLng(p[f::Qv_allQv_User]), 12345);
  EXPECT_EQ(p[f::Qv_formatnumberUser].Text(), "12,345");
  EXPECT_TRUE(p[f::Qv_allinfo_buy].is_empty());
  EXPECT_EQ(p[f::Qv_formatnumberbuy].Text(), "7");
  EXPECT_EQ(vb::CLng(p[f::Qv_todayinfo_sale]), 3);
  EXPECT_EQ(vb::CLng(p[f::Qv_todayinfot]), 3);
  EXPECT_EQ(vb::CLng(p[f::Qv_sort_all]), 5);
}

TEST_P(Prologue, AConnectionThatCannotOpenEndsTheResponseWithItsMessage) {
  for (const char* connstr :
       {"Provider=SQLite;Data Source=/nonexistent-folder/x/site.db", "", "Provider=Nothing"}) {
    PageHarness h(Options());
    h.ApplicationValue("connstr", Variant(connstr));
    auto out = h.Run("Class9121");
    EXPECT_EQ(out.blocks_run, (std::vector<int>{1})) << connstr;
    EXPECT_TRUE(out.ended);
    EXPECT_FALSE(out.aborted) << "the prologue never raises the abort code";
    EXPECT_EQ(h.Body(), kConnectionMessage);
    EXPECT_TRUE(h.Page()[f::conn].is_nothing());
    EXPECT_TRUE(h.Page()[f::WebName].is_empty());
    EXPECT_TRUE(h.ErrorLog().empty());
  }
}

// The server ends the page's connection while the settings are read (as a server restart
// does): the page says that the database connection failed, not that the settings are lost.
// The settings table is put behind a view whose read ends its own server process. PostgreSQL
// only: an embedded SQLite database has no connection to lose.
TEST(PrologueConnection, AConnectionLostWhileReadingTheSettingsIsAConnectionFailure) {
  QV_REQUIRE_ENGINE(Engine::PostgreSQL);
  PageHarness h(Engine::PostgreSQL);
  h.Db().ExecuteScript("alter table qv_web_config rename to qv_web_config_row;"
                       "create function end_own_connection() returns boolean language sql as "
                       "'select pg_terminate_backend(pg_backend_pid())';"
                       "create view qv_web_config as select * from qv_web_config_row where end_own_connection()");
  auto out = h.Run("Class9121");
  EXPECT_TRUE(out.ended);
  EXPECT_EQ(h.Body(), kConnectionMessage);
}

TEST_P(Prologue, NoSettingsRowEndsTheResponseAndKeepsTheConnection) {
  for (const char* setup : {"delete from Qv_web_config", "drop table Qv_web_config"}) {
    PageHarness h(Options());
    h.Exec(setup);
    auto out = h.Run("Class9121");
    EXPECT_TRUE(out.ended) << setup;
    EXPECT_EQ(h.Body(), kSettingsMessage) << setup;
    auto conn = h.Page()[f::conn].TryAs<ado::Connection>();
    ASSERT_TRUE(conn);
    EXPECT_EQ(conn->State(), ado::adStateOpen);
    EXPECT_TRUE(h.Page()[f::Qv_Title].is_empty());
    EXPECT_TRUE(h.ErrorLog().empty());
  }
}

TEST_P(Prologue, AColumnTheRowLacksLeavesItsFieldAndTheRestLoads) {
  PageHarness h(Options());
  h.Exec("drop table Qv_web_config");
  h.Exec("create table Qv_web_config (id integer, WebName varchar(50), WebUrl varchar(50))");
  h.Exec("insert into Qv_web_config (id, WebName, WebUrl) values (1, 'Only', 'http://x')");
  h.Create("Class9121");
  h.Page()[f::strDir] = Variant("kept");
  auto out = h.RunBlocks();
  EXPECT_FALSE(out.ended);
  EXPECT_EQ(h.Body(), "[next]");
  EXPECT_EQ(h.Page()[f::WebName].Text(), "Only");
  EXPECT_EQ(h.Page()[f::strDir].Text(), "kept");
  EXPECT_TRUE(h.Page()[f::html_off].is_empty());
  EXPECT_EQ(h.Page()[f::Web_url].Text(), "http://xkept");
  EXPECT_EQ(h.Page()[f::Qv_Title].Text(), "Only");
  EXPECT_TRUE(h.ErrorLog().empty());
}

TEST_P(Prologue, WithoutApplicationValuesItLogsOneLineAndStops) {
  PageHarness h(Options());
  ReleaseCurrentPageObject();
  ClearCallContext();
  PageObjectRef p = CreatePageObject(kPlain);
  EXPECT_NO_THROW(p->RunBlock(1));
  EXPECT_EQ(h.ErrorLogTexts(),
            (std::vector<std::string>{"\\admin\\frametest\\plain.asp, Velmarto1: Object required"}));
  EXPECT_TRUE((*p)[f::conn].is_empty());
  ReleaseCurrentPageObject();
}

struct AttackCase {
  const char* query;
  const char* name;   // the logged parameter; nullptr: no hit
  const char* value;  // as received
};

TEST_P(Prologue, AnAttackPatternInTheQueryStringIsLoggedAndRedirected) {
  const AttackCase cases[] = {
      {"id=1%20and%201%3D1", "id", "1 and 1=1"},
      {"id=1and1%3D1", nullptr, nullptr},
      {"x=x%27y", "x", "x'y"},
      {"x=x'y", "x", "x'y"},
      {"v=CHR(65)", "v", "CHR(65)"},
      {"v=char(65)", nullptr, nullptr},
      {"v=x+char(65)", "v", "x char(65)"},
      {"v=50%25", nullptr, nullptr},
      {"v=50+%25+3", "v", "50 % 3"},
      {"Q=1+OR+2", "Q", "1 OR 2"},
      {"a=1&b=x+or+y&c=1+and+2", "b", "x or y"},
      {"k=1&k=2+;+3", "k", "1, 2 ; 3"},
      {"select=1", nullptr, nullptr},
      {"page=2&action=1", nullptr, nullptr},
  };
  for (const AttackCase& c : cases) {
    PageHarness h(Options());
    h.Query(c.query).ServerVariable("REMOTE_ADDR", "10.1.2.3");
    auto out = h.Run("Class9121");
    int64_t rows = vb::CLng(h.Scalar("select count(*) from Qv_web_errlog"));
    EXPECT_TRUE(h.ErrorLog().empty()) << c.query;
    if (!c.name) {
      EXPECT_EQ(rows, 0) << c.query;
      EXPECT_FALSE(out.redirected) << c.query;
      EXPECT_EQ(h.Body(), "[next]") << c.query;
      continue;
    }
    EXPECT_TRUE(out.redirected) << c.query;
    EXPECT_EQ(h.Location(), "/Error.html") << c.query;
    EXPECT_EQ(out.blocks_run, (std::vector<int>{1})) << "no block after the redirect";
    ASSERT_EQ(rows, 1) << c.query;
    auto rs =
        h.Db().Execute("select Sqlin_IP, SqlIn_Web, SqlIn_FS, SqlIn_CS, SqlIn_SJ, SqlIn_TIME from Qv_web_errlog");
    EXPECT_EQ(rs->Get(0).Text(), "10.1.2.3");
    EXPECT_EQ(rs->Get(1).Text(), "/admin/frametest/plain.asp");
    EXPECT_EQ(rs->Get(2).Text(), "GET");
    EXPECT_EQ(rs->Get(3).Text(), c.name);
    EXPECT_EQ(rs->Get(4).Text(), c.value);
    EXPECT_FALSE(rs->Get(5).is_null()) << "the row carries its time";
    rs->Close();
    // The settings are loaded, the display fields are not.
    EXPECT_EQ(h.Page()[f::WebName].Text(), "全球商贸网");
    EXPECT_TRUE(h.Page()[f::Qv_Title].is_empty());
    EXPECT_EQ(h.Page()[f::Fy_Get].Text(), c.name);
  }
}

// The check leaves the last key it read in Fy_Get and the pattern it stopped at in Fy_Xh: the
// one that hit, or the last of the list when the value is clean.
TEST_P(Prologue, TheCheckLeavesTheLastKeyAndPatternItRead) {
  const struct {
    const char* query;
    const char* key;
    int pattern;
  } cases[] = {
      {"id=5", "id", 17},
      {"a=1&b=2", "b", 17},
      {"x=x%27y", "x", 0},
      {"Q=1+OR+2", "Q", 3},
      {"a=1&v=x+declare+y&c=3", "v", 17},
      {"a=1&v=x+truncate+y&c=3", "v", 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    PageHarness h(Options());
    h.Query(c.query);
    h.Run("Class9121");
    EXPECT_EQ(h.Page()[f::Fy_Get].Text(), c.key);
    EXPECT_EQ(h.Page()[f::Fy_Xh].type(), vb::VarType::Integer);
    EXPECT_EQ(vb::CLng(h.Page()[f::Fy_Xh]), c.pattern);
  }
  // Without a query string neither is touched.
  PageHarness h(Options());
  h.Run("Class9121");
  EXPECT_TRUE(h.Page()[f::Fy_Get].is_empty());
  EXPECT_TRUE(h.Page()[f::Fy_Xh].is_empty());
}

// A request whose query string breaks at its n-th read (0: never), counting its reads.
class BreakingQueryString : public web::Request {
 public:
  BreakingQueryString(web::RequestParts parts, int breaks_at) : inner_(std::move(parts)), breaks_at_(breaks_at) {}
  const web::Collection& QueryString() const override {
    if (++reads_ == breaks_at_) throw vb::ScriptError(vb::err::kTypeMismatch);
    return inner_.QueryString();
  }
  std::string QueryStringText() const override { return inner_.QueryStringText(); }
  const web::Collection& Form() const override { return inner_.Form(); }
  std::string FormText() const override { return inner_.FormText(); }
  const web::CookieCollection& Cookies() const override { return inner_.Cookies(); }
  const web::Collection& ServerVariables() const override { return inner_.ServerVariables(); }
  int reads() const { return reads_; }

 private:
  web::MemoryRequest inner_;
  int breaks_at_;
  mutable int reads_ = 0;
};

// The URL check counts a value it cannot read as a hit: whichever read of the query string
// breaks, the one that reads the value sends the page to the error page rather than showing it
// as if the value were clean.
TEST_P(Prologue, AQueryValueThatCannotBeReadCountsAsAHit) {
  PageHarness h(Options());
  h.Create("Class9121");
  const CallContext harness = PageContext();  // the harness's application, server and session
  // Runs the plain prologue on "id=5", a clean value; true when it was redirected.
  auto run = [&](int breaks_at, int* reads) {
    auto request = std::make_shared<BreakingQueryString>(
        web::RequestParts{.query_string = "id=5", .server_variables = {{"URL", "/admin/frametest/plain.asp"}}},
        breaks_at);
    auto response = std::make_shared<web::BufferedResponse>();
    ReleaseCurrentPageObject();
    ScopedCallContext call({harness.application, harness.server, harness.session, request, response});
    PageObjectRef p = CreatePageObject(kPlain);
    try {
      p->RunBlock(1);
    } catch (const vb::ScriptError&) {
    }
    ReleaseCurrentPageObject();
    if (reads) *reads = request->reads();
    return response->RedirectedTo() == std::optional<std::string>("/Error.html");
  };
  int reads = 0;
  EXPECT_FALSE(run(0, &reads)) << "the value is clean";
  ASSERT_GT(reads, 0);
  int redirected = 0;
  for (int n = 1; n <= reads; ++n) redirected += run(n, nullptr);
  EXPECT_GE(redirected, 1) << "a value that could not be read was taken as clean";
}

// Anyone can send attack patterns: the log keeps the newest rows only, as many as the
// application value says, and each value at most 1 KB, a cut one ending in "…".
TEST_P(Prologue, TheAttackLogStaysWithinItsBounds) {
  const std::string filler(7000, 'x');
  const std::string wide = std::string(1022, 'a') + "语言";  // the cut falls inside "语"
  struct Burst {
    const char* what;
    const char* rows_setting;  // nullptr: not set
    int requests;
    int64_t kept;
  } bursts[] = {
      {"the configured bound", "5", 12, 5},
      {"under the bound", "50", 3, 3},
      {"a setting that is no number keeps the default", "many", 12, 12},
  };
  for (const Burst& b : bursts) {
    SCOPED_TRACE(b.what);
    PageHarness h(Options());
    h.Exec("delete from Qv_web_errlog");
    if (b.rows_setting) h.ApplicationValue("AttackLogRows", Variant(b.rows_setting));
    h.Create("Class9121");
    const CallContext harness = PageContext();  // the harness's application, server and session
    for (int k = 0; k < b.requests; ++k) {
      const std::string value = (k % 2 ? wide : filler) + " or " + std::to_string(k);
      auto request = std::make_shared<web::MemoryRequest>(web::RequestParts{
          .query_string = std::string(2000, 'q') + "=" + web::UrlEncode(value),
          .server_variables = {{"URL", "/admin/frametest/plain.asp"}, {"REMOTE_ADDR", "10.1.2.3"}}});
      auto response = std::make_shared<web::BufferedResponse>();
      ReleaseCurrentPageObject();
      ScopedCallContext call({harness.application, harness.server, harness.session, request, response});
      PageObjectRef p = CreatePageObject(kPlain);
      p->RunBlock(1);
      EXPECT_EQ(response->RedirectedTo(), std::optional<std::string>("/Error.html"));
      ReleaseCurrentPageObject();
    }
    EXPECT_TRUE(h.ErrorLog().empty());
    EXPECT_EQ(vb::CLng(h.Scalar("select count(*) from Qv_web_errlog")), b.kept);
    auto rs = h.Db().Execute("select SqlIn_CS, SqlIn_SJ, Sqlin_IP from Qv_web_errlog order by id");
    int64_t k = b.requests - b.kept;  // the oldest went
    for (; rs && !rs->Eof(); rs->MoveNext(), ++k) {
      EXPECT_EQ(rs->Get(0).Text(), std::string(1024, 'q') + "…");
      EXPECT_EQ(rs->Get(1).Text(), k % 2 ? std::string(1022, 'a') + "…" : std::string(1024, 'x') + "…") << k;
      EXPECT_EQ(rs->Get(2).Text(), "10.1.2.3");
    }
    EXPECT_EQ(k, b.requests);
  }
}

// A value up to 1 KB is stored as it came; a longer one is cut on a whole character and marked.
TEST(AttackLogValue, CutsLongValuesOnWholeCharacters) {
  struct Case {
    const char* what;
    std::string value, stored;
  } cases[] = {
      {"short", "1 or 1", "1 or 1"},
      {"exactly 1 KB", std::string(1024, 'z'), std::string(1024, 'z')},
      {"one byte over", std::string(1025, 'z'), std::string(1024, 'z') + "…"},
      {"a three-byte character across the cut", std::string(1023, 'z') + "语", std::string(1023, 'z') + "…"},
      {"a character ending at the cut", std::string(1021, 'z') + "语z", std::string(1021, 'z') + "语…"},
  };
  for (const Case& c : cases) EXPECT_EQ(AttackLogValue(c.value), c.stored) << c.what;
}

TEST_P(Prologue, OnlyTheQueryStringIsChecked) {
  PageHarness h(Options());
  h.Form("title=x+or+y").Cookie("c", "1 or 2");
  h.Run("Class9121");
  EXPECT_EQ(vb::CLng(h.Scalar("select count(*) from Qv_web_errlog")), 0);
  EXPECT_EQ(h.Body(), "[next]");
}

TEST_P(Prologue, EachRunChecksAgainAndReloadsTheSettings) {
  PageHarness h(Options());
  h.Query("id=1+or+1");
  h.Create("Class9123");
  // A host that went on after the first redirect would see a second row.
  EXPECT_TRUE(h.RunBlock(1));
  EXPECT_TRUE(h.RunBlock(2));
  EXPECT_EQ(vb::CLng(h.Scalar("select count(*) from Qv_web_errlog")), 2);

  PageHarness clean(Options());
  clean.Create("Class9123");
  clean.RunBlock(1);
  auto first = clean.Page()[f::conn].TryAs<ado::Connection>();
  clean.Page()[f::WebName] = Variant("changed by a block");
  clean.RunBlock(2);
  EXPECT_EQ(clean.Page()[f::WebName].Text(), "全球商贸网");
  EXPECT_NE(clean.Page()[f::conn].TryAs<ado::Connection>(), first) << "a second connection";
}

// A second run keeps the connection of the first only where no one could tell it from a new one:
// nothing else holds it, and it is open with the prologue's timeout and no transaction. Either way
// the second run reads the settings as they are then, a write between included.
TEST_P(Prologue, ASecondRunKeepsTheFirstConnectionOnlyWhereNothingCouldTellThemApart) {
  using Between = std::function<void(PageObject&, std::vector<Variant> & held)>;
  auto conn = [](PageObject& p) { return p[f::conn].As<ado::Connection>(); };
  struct Case {
    const char* what;
    Between between;
    bool kept;
    const char* name_after;  // WebName after the second run
  } cases[] = {
      {"nothing between", [](PageObject&, std::vector<Variant>&) {}, true, "全球商贸网"},
      {"a write between, through it",
       [&](PageObject& p, std::vector<Variant>&) {
         conn(p)->Execute("update Qv_web_config set WebName = 'written between'");
       },
       true, "written between"},
      {"a record set left open on it",
       [&](PageObject& p, std::vector<Variant>& held) {
         held.emplace_back(conn(p)->Execute("select WebName from Qv_web_config"));
       },
       false, "全球商贸网"},
      {"another field holds it", [](PageObject& p, std::vector<Variant>&) { p[f::rsconfig] = p[f::conn]; }, false,
       "全球商贸网"},
      {"a transaction left open on it, which the new connection does not see",
       [&](PageObject& p, std::vector<Variant>&) {
         conn(p)->BeginTrans();
         conn(p)->Execute("update Qv_web_config set WebName = 'not committed'");
       },
       false, "全球商贸网"},
      {"closed", [&](PageObject& p, std::vector<Variant>&) { conn(p)->Close(); }, false, "全球商贸网"},
      {"another command timeout", [&](PageObject& p, std::vector<Variant>&) { conn(p)->SetCommandTimeout(5); },
       false, "全球商贸网"},
  };
  for (const Case& c : cases) {
    PageHarness h(Options());
    h.Create("Class9123");
    ASSERT_TRUE(h.RunBlock(1)) << c.what;
    std::weak_ptr<ado::Connection> first = h.Page()[f::conn].TryAs<ado::Connection>();
    std::vector<Variant> held;
    c.between(h.Page(), held);
    ASSERT_TRUE(h.RunBlock(2)) << c.what;
    auto second = h.Page()[f::conn].TryAs<ado::Connection>();
    ASSERT_TRUE(second) << c.what;
    EXPECT_EQ(second->State(), ado::adStateOpen) << c.what;
    EXPECT_EQ(second->CommandTimeout(), kPageCommandTimeout) << c.what;
    EXPECT_FALSE(second->InTransaction()) << c.what;
    EXPECT_EQ(second == first.lock(), c.kept) << c.what;
    EXPECT_EQ(h.Page()[f::WebName].Text(), c.name_after) << c.what;
    EXPECT_EQ(h.Page()[f::Qv_Webname].Text(), c.name_after) << c.what;
    EXPECT_EQ(h.Body(), "") << c.what;
    EXPECT_TRUE(h.ErrorLog().empty()) << c.what;
    held.clear();
  }
}

// Every field of the page but its connection, as type and text, by name.
std::map<std::string, std::string> FieldTexts(PageObject& p) {
  std::map<std::string, std::string> out;
  for (const std::string& name : p.page_class().fields()) {
    if (name == "conn") continue;
    const Variant v = p[Field(name)];
    std::string text;
    if (v.is_array()) {
      for (const Variant& e : v.as_array()) text += e.Text() + "|";
    } else if (!v.is_object()) {
      text = v.Text();
    }
    out[name] = std::to_string(static_cast<int>(v.type())) + ":" + text;
  }
  return out;
}

// On the connection the first run left, the second run takes the settings fields from the first
// only while the read would answer from the very answer it took them from; after any change that
// could move that answer it reads again. Where it takes them, every field of the page is as the
// first, fresh run left it, whatever a block in between wrote into the fields; where it reads
// again, as a fresh page's run after the change leaves them.
TEST_P(Prologue, ASecondRunTakesTheFirstRunsSettingsOnlyWhileTheReadWouldGiveThemAgain) {
  const bool sqlite = GetParam() == Engine::SQLite;
  auto conn = [](PageObject& p) { return p[f::conn].As<ado::Connection>(); };
  auto write_elsewhere = [](PageHarness& h) {
    if (h.engine() != Engine::SQLite) {
      h.Exec("update Qv_web_config set WebName = 'written elsewhere'");
      return;
    }
    const std::string path = ado::detail::ParseConnectionString(h.ConnStr()).path;
    ASSERT_TRUE(WriteFromAnotherProcess(path, "update Qv_web_config set WebName = 'written elsewhere'"));
  };
  enum class Reused { No, OnSQLite };
  struct Case {
    const char* what;
    std::function<void(PageHarness&)> between;
    Reused reused;
  } cases[] = {
      {"nothing between", [](PageHarness&) {}, Reused::OnSQLite},
      {"settings fields and the site address's parts changed by a block",
       [](PageHarness& h) {
         h.Page()[f::WebName] = Variant("changed by a block");
         h.Page()[f::WebUrl] = Variant("http://elsewhere");
         h.Page()[f::strDir] = Variant("/sub");
         h.Page()[f::Qv_Webname] = Variant("changed too");
       },
       Reused::OnSQLite},
      {"another connection in the field conn",
       [](PageHarness& h) {
         auto other = h.Connect();
         other->SetCommandTimeout(kPageCommandTimeout);
         h.Page()[f::conn] = Variant(other);
       },
       Reused::No},
      {"a write through it to another table",
       [&](PageHarness& h) { conn(h.Page())->Execute("delete from Qv_web_errlog where id < 0"); }, Reused::No},
      {"a write through it to the settings",
       [&](PageHarness& h) { conn(h.Page())->Execute("update Qv_web_config set WebName = 'written through it'"); },
       Reused::No},
      {"a transaction through it, committed",
       [&](PageHarness& h) {
         conn(h.Page())->BeginTrans();
         conn(h.Page())->CommitTrans();
       },
       Reused::No},
      {"another connection's write",
       [](PageHarness& h) { h.Exec("update Qv_web_config set WebName = 'written by another'"); }, Reused::No},
      // On SQLite the page's reads share one snapshot, which another process's commit does not
      // end: the read itself would give the first run's row again. Once the snapshot ends (a
      // write through it), the read shows the commit.
      {"another process's write", write_elsewhere, Reused::OnSQLite},
      {"another process's write, then one through it",
       [&](PageHarness& h) {
         write_elsewhere(h);
         conn(h.Page())->Execute("delete from Qv_web_errlog where id < 0");
       },
       Reused::No},
      // PostgreSQL's kept answers serve one snapshot, for a short while only.
      {"a pause longer than a snapshot serves",
       [](PageHarness&) { std::this_thread::sleep_for(std::chrono::milliseconds(250)); }, Reused::OnSQLite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PageHarness h(Options());
    h.Create("Class9123");
    ASSERT_TRUE(h.RunBlock(1));
    const std::map<std::string, std::string> first = FieldTexts(h.Page());
    c.between(h);
    const uint64_t reused_before = SettingsReusedOnThread();
    ASSERT_TRUE(h.RunBlock(2));
    const bool reused = SettingsReusedOnThread() != reused_before;
    if (c.reused == Reused::No) {
      EXPECT_FALSE(reused);
    } else if (sqlite) {
      EXPECT_TRUE(reused);
    }
    const std::map<std::string, std::string> second = FieldTexts(h.Page());
    EXPECT_EQ(h.Body(), "");
    EXPECT_TRUE(h.ErrorLog().empty());
    if (reused) {
      EXPECT_EQ(second, first) << "the fields of the first run";
      continue;
    }
    h.Create("Class9121");
    ASSERT_TRUE(h.RunBlock(1));
    EXPECT_EQ(second, FieldTexts(h.Page())) << "the fields of a fresh run";
  }
}

// The first run's settings serve the next run once; a third reads the row again, and gives the
// same fields all the same.
TEST_P(Prologue, AThirdRunReadsTheSettingsAgain) {
  PageHarness h(Options());
  h.Create("Class9126");
  ASSERT_TRUE(h.RunBlock(1));
  const std::map<std::string, std::string> first = FieldTexts(h.Page());
  const uint64_t before = SettingsReusedOnThread();
  ASSERT_TRUE(h.RunBlock(2));
  if (GetParam() == Engine::SQLite) {
    EXPECT_EQ(SettingsReusedOnThread(), before + 1);
  }
  const uint64_t after_second = SettingsReusedOnThread();
  h.Page()[f::WebName] = Variant("changed by a block");
  ASSERT_TRUE(h.RunBlock(3));
  EXPECT_EQ(SettingsReusedOnThread(), after_second);
  EXPECT_EQ(FieldTexts(h.Page()), first);
}

TEST_P(Prologue, TheGuardedFormStopsAtARefusalAndThePageGoesOn) {
  PageHarness h(Options());
  h.Query("keyword=selection");
  auto out = h.Run("Class9122");
  EXPECT_EQ(out.blocks_run, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_TRUE(h.Page()[f::conn].is_empty()) << "no connection was opened";
  EXPECT_TRUE(h.Page()[f::ProgramLb].is_empty());
  EXPECT_EQ(vb::CLng(h.Scalar("select count(*) from Qv_web_errlog")), 0);
  // The footer writes its literal pieces around the empty settings.
  EXPECT_EQ(h.Body(), "请勿输入非法字符！[next]      , Copyright &copy; 2005-2008 <a href=\"\" target=\"_blank\">"
                      "<font color=#708796><b>·</b></font></a>, All Rights Reserved ,\r\n      \r\n");
}

TEST_P(Prologue, TheFooterAndTheSiteNamePrintTheLoadedSettings) {
  PageHarness h(Options());
  h.Exec("update Qv_web_config set WebName = 'A&amp;B 商贸'");
  h.Run("Class9122");
  EXPECT_EQ(h.Body(), "[next]      A&amp;B 商贸, Copyright &copy; 2005-2008 <a href=\"http://localhost:8080/\" "
                      "target=\"_blank\"><font color=#708796><b>·</b>localhost</font></a>, All Rights Reserved ,"
                      "\r\n      \r\nA&amp;B 商贸");
  EXPECT_EQ(h.Page()[f::Qv_Webname].Text(), "A&amp;B 商贸");
  EXPECT_EQ(h.Body().find("change-me"), std::string::npos);
}

TEST_P(Prologue, ASecondRunTakesTheDatesFromItsOwnClockReading) {
  PageHarness h(Options());
  h.Create("Class9123");
  h.RunBlock(1);
  EXPECT_EQ(h.Page()[f::Qv_FormatDatedate].Text(), "2008年07月05日");
  EXPECT_EQ(h.Page()[f::Qv_dates].Text(), "2008.7");
  {
    vb::ScopedClock later(vb::MakeDate(2008, 12, 25, 8, 0, 0));
    h.RunBlock(2);
  }
  EXPECT_EQ(h.Page()[f::Qv_FormatDatedate].Text(), "2008年12月25日");
  EXPECT_EQ(h.Page()[f::Qv_dates].Text(), "2008.12");
  EXPECT_EQ(h.Page()[f::Qv_nows].as_date(), vb::MakeDate(2008, 12, 25, 8, 0, 0));
}

TEST_P(Prologue, AnEmptyStrDirLeavesTheSiteAddressAsIs) {
  PageHarness h(Options());
  h.Exec("update Qv_web_config set strDir = ''");
  h.Run("Class9121");
  EXPECT_EQ(h.Page()[f::Web_url].Text(), "http://localhost:8080");
  EXPECT_EQ(h.Page()[f::Qv_Web_Url].Text(), "http://localhost:8080");
}

INSTANTIATE_TEST_SUITE_P(Db, Prologue, ado::testing::AllEngines(), ado::testing::EngineName);

}  // namespace
}  // namespace qv::frame
