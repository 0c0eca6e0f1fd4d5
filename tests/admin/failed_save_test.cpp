// An administrator page whose write cannot store its rows tells so, changes no row and is logged:
// each page that writes on a POST, with a trigger refusing its write (both engines) and with a
// database that takes no writes (PostgreSQL's read-only default for new transactions); and the
// same post without the fault stores and tells no failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ado/ado.h"
#include "platform/ado/testing.h"
#include "platform/vb/functions.h"
#include "platform/web/codec.h"
#include "tests/admin/ad/ad_fixture.h"
#include "tests/support/harness.h"

namespace qv::pages {
namespace {

using frame::testing::Engine;
using frame::testing::FormBody;
using frame::testing::PageHarness;
using vb::Variant;

constexpr std::string_view kNotStored = "保存失败：信息未能保存，请稍后再试。";

// The smallest key of a table, as text.
std::string First(PageHarness& h, const std::string& column, const std::string& table) {
  return h.Scalar("select min(" + column + ") from " + table).Text();
}

// Every row of a table, as text, in a fixed order: any insert, update or delete changes it.
std::string TableText(PageHarness& h, const std::string& table) {
  std::vector<std::string> rows;
  for (auto rs = h.Db().Execute("select * from " + table); !rs->Eof(); rs->MoveNext()) {
    std::string row;
    for (int32_t k = 0; k < rs->FieldCount(); ++k) row += rs->Get(k).Text() + "|";
    rows.push_back(std::move(row));
  }
  std::sort(rows.begin(), rows.end());
  return vb::Join(rows, "\n");
}

// Makes every `event` ("INSERT", "UPDATE", "DELETE") on `table` fail on the harness's engine.
void Refuse(PageHarness& h, const std::string& event, const std::string& table) {
  const std::string name = "refuse_all_" + vb::LCase(event) + "_" + vb::LCase(table);
  if (h.engine() == Engine::SQLite) {
    h.Db().ExecuteScript("CREATE TRIGGER " + name + " BEFORE " + event + " ON " + table +
                         " BEGIN SELECT RAISE(ABORT, 'refused'); END");
  } else {
    h.Db().ExecuteScript("CREATE FUNCTION " + name +
                         "() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$; "
                         "CREATE TRIGGER " +
                         name + " BEFORE " + event + " ON " + table + " FOR EACH ROW EXECUTE FUNCTION " + name +
                         "()");
  }
}

// One page that writes on a POST: the request that writes, the write a fault refuses, and the
// tables whose rows must stay as they were when it fails.
struct SavePage {
  std::string what;
  std::string_view prog_id;
  std::vector<std::string> codes;
  std::function<std::string(PageHarness&)> query, form;
  std::string refused_event, refused_table;
  std::vector<std::string> tables;
};

auto Fixed(std::string text) {
  return [text = std::move(text)](PageHarness&) { return text; };
}

const std::vector<SavePage>& SavePages() {
  static const std::vector<SavePage> pages = {
      {"advertisement add",
       "Quelvarin.Class13",
       {"141"},
       Fixed(""),
       Fixed(FormBody(ad_test::AddPost("新广告"))),
       "INSERT",
       "Qv_ad",
       {"Qv_ad"}},
      {"advertisement edit",
       "Quelvarin.Class19",
       {"113"},
       [](PageHarness& h) { return "id=" + First(h, "id", "Qv_ad"); },
       [](PageHarness& h) {
         return FormBody({{"id", First(h, "id", "Qv_ad")},
                          {"Name", "改过的广告"},
                          {"ADType", "1"},
                          {"ADSrc", "/a.gif"},
                          {"ADHeight", "60"},
                          {"ADWidth", "468"},
                          {"ADLink", "http://www.example.com/"},
                          {"ADAlt", "新提示"},
                          {"ADStopViews", "10"},
                          {"ADStopHits", "10"},
                          {"ADStopDate", "2009-1-1"},
                          {"ADNote", "新注释"},
                          {"ChangeAD", "确 定"}});
       },
       "UPDATE",
       "Qv_ad",
       {"Qv_ad"}},
      // The options are written before the schedule: a refused schedule must take them back.
      {"generation schedule",
       "Quelvarin.Class185",
       {"01"},
       Fixed("action=SaveTiming"),
       Fixed("Timing_SetDate=1&Timing_SetWeekday=3&Timing_Time=23%3A30%3A00&Flag=yes&homesz=x&onesz=a&twosz=&"
             "threesz=b"),
       "UPDATE",
       "YK_timing",
       {"YK_timing", "timingsz"}},
      {"template editor",
       "Quelvarin.Class249",
       {"121"},
       Fixed("action=saveedit"),
       Fixed("info_index=new+home"),
       "UPDATE",
       "Qv_pelk_Temp",
       {"Qv_pelk_Temp"}},
      {"help category add",
       "Quelvarin.Class62",
       {"92"},
       Fixed("action=add_help_sort_ok"),
       Fixed(FormBody({{"class_name", "新类别"}})),
       "INSERT",
       "help_sort",
       {"help_sort"}},
      {"help category rename",
       "Quelvarin.Class62",
       {"92"},
       Fixed("action=savedit_1"),
       Fixed(FormBody({{"id", "1"}, {"help_sort_name", "改名"}})),
       "UPDATE",
       "help_sort",
       {"help_sort"}},
      // The sub-categories go second: a refused one must bring the category back.
      {"help category delete",
       "Quelvarin.Class62",
       {"92"},
       Fixed("action=del_help_sort"),
       Fixed("id=1"),
       "DELETE",
       "help_type",
       {"help_sort", "help_type"}},
      {"help sub-category add",
       "Quelvarin.Class62",
       {"92"},
       Fixed("action=add_help_type_ok"),
       Fixed(FormBody({{"help_sort_id", "1"}, {"help_type_name", "新二级"}})),
       "INSERT",
       "help_type",
       {"help_type"}},
      {"help sub-category rename",
       "Quelvarin.Class62",
       {"92"},
       Fixed("action=savedit_2&sortid=1"),
       Fixed(FormBody({{"id", "1"}, {"help_type_name", "改名"}})),
       "UPDATE",
       "help_type",
       {"help_type"}},
      {"help sub-category delete",
       "Quelvarin.Class62",
       {"92"},
       Fixed("action=del_help_type&sortid=1"),
       Fixed("id=1"),
       "DELETE",
       "help_type",
       {"help_type"}},
      {"exhibition add",
       "Quelvarin.Class47",
       {"82"},
       Fixed("action=add"),
       Fixed(FormBody({{"title", "新展会"},
                       {"holdCountry", "CN"},
                       {"beginDate", "2008-10-01"},
                       {"endDate", "2008-10-03"},
                       {"expireDate", "2008-09-20"},
                       {"place", "广州琶洲展馆"},
                       {"frontFor", "贸促会"},
                       {"brief", "秋季展会"},
                       {"product", "机械"},
                       {"linkman", "张伟"},
                       {"country1", "中国"},
                       {"province", "广东"},
                       {"city", "广州"},
                       {"address", "阅江中路"},
                       {"zip", "510335"},
                       {"phone", "020-89100000"},
                       {"sh", "1"}})),
       "INSERT",
       "expo",
       {"expo"}},
      {"category move",
       "Quelvarin.Class213",
       {"06"},
       Fixed("Action=DownOrder"),
       Fixed("MoveNum=1&sortid=1&sortorder=1&Submit=x"),
       "UPDATE",
       "Qv_Class_1",
       {"Qv_Class_1"}},
      {"paid members' offers: delete",
       "Quelvarin.Class198",
       {"33"},
       Fixed("action=0"),
       [](PageHarness& h) { return "selAnnounce=" + First(h, "info_id", "info"); },
       "DELETE",
       "info",
       {"info"}},
      {"products: delete",
       "Quelvarin.Class216",
       {"41"},
       Fixed("action=0"),
       [](PageHarness& h) { return "selAnnounce=" + First(h, "id", "productshow"); },
       "DELETE",
       "productshow",
       {"productshow"}},
      // The member row goes last in its cascade: a refused one must bring its offers back.
      {"members: delete",
       "Quelvarin.Class229",
       {"16"},
       Fixed("action=5"),
       [](PageHarness& h) { return "selAnnounce=" + h.Scalar("select min(gsid) from info").Text(); },
       "DELETE",
       "Qv_User",
       {"Qv_User", "info", "productshow"}},
      {"exhibitions: delete",
       "Quelvarin.Class45",
       {"81"},
       Fixed(""),
       [](PageHarness& h) { return "selAnnounce=" + First(h, "id", "expo"); },
       "DELETE",
       "expo",
       {"expo"}},
      {"news: delete",
       "Quelvarin.Class75",
       {"61"},
       Fixed(""),
       [](PageHarness& h) { return "selAnnounce=" + First(h, "newsid", "news"); },
       "DELETE",
       "news",
       {"news"}},
  };
  return pages;
}

std::vector<std::string> Snapshot(PageHarness& h, const SavePage& page) {
  std::vector<std::string> out;
  for (const std::string& table : page.tables) out.push_back(TableText(h, table));
  return out;
}

// Runs the page's writing request as its administrator.
void Post(PageHarness& h, const SavePage& page) {
  const std::string query = page.query(h);
  const std::string form = page.form(h);
  h.Query(query).Form(form).AdminLogin("admin", page.codes);
  h.Run(page.prog_id);
}

void ExpectToldAndNothingStored(PageHarness& h, const SavePage& page, const std::vector<std::string>& before) {
  EXPECT_NE(h.Body().find(kNotStored), std::string::npos) << h.Body();
  EXPECT_FALSE(h.Redirected()) << h.Location();
  EXPECT_EQ(Snapshot(h, page), before);
  EXPECT_EQ(h.ErrorLog().size(), 1u);
}

class AdminFailedSaveTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override { QV_REQUIRE_ENGINE(GetParam()); }
};

TEST_P(AdminFailedSaveTest, ARefusedWriteTellsThatNothingWasStored) {
  for (const SavePage& page : SavePages()) {
    SCOPED_TRACE(page.what);
    PageHarness h(GetParam());
    const std::vector<std::string> before = Snapshot(h, page);
    Refuse(h, page.refused_event, page.refused_table);
    Post(h, page);
    ExpectToldAndNothingStored(h, page, before);
  }
}

// The same posts store when nothing is in the way, and say nothing of a failure.
TEST_P(AdminFailedSaveTest, AStoredWriteTellsNoFailure) {
  for (const SavePage& page : SavePages()) {
    SCOPED_TRACE(page.what);
    PageHarness h(GetParam());
    const std::vector<std::string> before = Snapshot(h, page);
    Post(h, page);
    EXPECT_EQ(h.Body().find("保存失败"), std::string::npos) << h.Body();
    EXPECT_NE(Snapshot(h, page), before);
    EXPECT_TRUE(h.ErrorLog().empty()) << h.ErrorLog().front();
  }
}

class AdminReadOnlyDatabaseTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override { QV_REQUIRE_ENGINE(GetParam()); }
};

// New transactions of the database only read (the page's connection is a new one): every page
// reads what it needs and tells that its write stored nothing.
TEST_P(AdminReadOnlyDatabaseTest, EveryPageTellsThatNothingWasStored) {
  for (const SavePage& page : SavePages()) {
    SCOPED_TRACE(page.what);
    PageHarness h(GetParam());
    const std::vector<std::string> before = Snapshot(h, page);
    h.Exec("alter database " + h.Scalar("select current_database()").Text() +
           " set default_transaction_read_only = on");
    ado::ClosePooledConnections();
    Post(h, page);
    ExpectToldAndNothingStored(h, page, before);
  }
}

INSTANTIATE_TEST_SUITE_P(Db, AdminFailedSaveTest, ado::testing::AllEngines(), ado::testing::EngineName);
INSTANTIATE_TEST_SUITE_P(Db, AdminReadOnlyDatabaseTest, ::testing::Values(Engine::PostgreSQL),
                         ado::testing::EngineName);

}  // namespace
}  // namespace qv::pages
