// Site statistics on a fixture database, on SQLite and on PostgreSQL: the counters' conditions
// and date windows (measured from the harness clock, 2008-07-05 10:30:00), the statistics
// prologue's fields, the category counters, and the failure rules.
#include "labels/site_statistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "frame/fields.h"
#include "frame/helpers.h"
#include "labels/label_engine.h"
#include "tests/support/harness.h"

namespace qv::labels {
namespace {

using frame::testing::Engine;
using frame::testing::PageHarness;
using vb::Variant;

// Builds the page class on the first call and hands the same object to each test after that. Its
// fields add "ttid" to the prologue's own because the tests set it before they call the category
// counters.
const frame::PageClass& StatisticsPage() {
  static const frame::PageClass cls({
      .class_name = "StatisticsTestPage",
      .page_path = "\\test\\stats.asp",
      .fields = frame::Fields(frame::kPrologueFields, "ttid"),
      .blocks = {{1, StatisticsPrologue}, {2, frame::EmptyBlock}},
      .helpers = Helpers(StatisticsHelpers(), CategoryCounterHelpers(), frame::helpers::kFormatDate),
  });
  return cls;
}

// The harness clock, as a date serial, and offsets from it.
constexpr double kNow = 39634.4375;
// Date serials count days, so an hour is 1/24 and the .4375 in kNow is 10.5/24, half past ten. The
// 1.0 matters: 1 / 24 in integers is 0, and every offset would collapse onto kNow.
constexpr double kHour = 1.0 / 24;
constexpr double kSecond = 1.0 / 86400;

// Wraps the serial as a date value, so that it is bound as a date and not as a plain number.
Variant At(double serial) { return Variant(vb::DateValue{serial}); }

// Fields that hold a counter's result as it came: a number, or empty when the call failed.
// Qv_todayinfot is in neither list because it is a sum of two counts; the tests check it by name.
const char* const kRawFields[] = {"Qv_yesterdayinfo_all", "Qv_allQv_User",     "Qv_allinfo_sale", "Qv_allinfo_buy",
                                  "Qv_zxshangji_all",     "Qv_zixun_all",      "Qv_sort_all",     "Qv_type_all",
                                  "Qv_zixun_datetime",    "Qv_todayinfo_sale", "Qv_todayinfo_buy"};
// The same kind of counts as display text, where a failed call shows "0". Qv_formatnumberall is no
// grand total: it formats zxshangji_all, the vipinfo count.
const char* const kFormattedFields[] = {"Qv_formatnumberUser", "Qv_formatnumbersale", "Qv_formatnumberbuy",
                                        "Qv_formatnumberall"};

// Runs each TEST_P once per database engine. A test starts with QV_REQUIRE_ENGINE, before
// EmptySite opens a harness on that engine.
class SiteStatisticsTest : public ::testing::TestWithParam<Engine> {
 protected:
  // A harness on the demo site with every counted table emptied.
  std::unique_ptr<PageHarness> EmptySite() {
    auto h = std::make_unique<PageHarness>(GetParam());
    // The rows go but the tables stay, so a counter finds 0 rows instead of failing on a missing
    // table.
    for (const char* table :
         {"info", "productshow", "Qv_User", "vipinfo", "Qv_Class_3", "Qv_Class_2", "Qv_Class_1"})
      h->Exec(std::string("delete from ") + table);
    // The news tables belong to the news pages; a fixture database may lack them.
    bool is_pg = GetParam() == Engine::PostgreSQL;
    // PostgreSQL has no DATETIME type, hence the two spellings.
    h->Exec(is_pg ? "create table if not exists news (newsid integer primary key, dateandtime timestamp)"
                  : "create table if not exists news (newsid integer primary key, dateandtime DATETIME)");
    // A news table that was already there keeps its rows through "if not exists", so it is emptied
    // as well.
    h->Exec("delete from news");
    return h;
  }

  // Stores one offer: type "卖" is a sell offer and "买" a buy offer, flag 1 is approved and 0 is
  // not. The default typeid_2 of 0 keeps the row out of the categories the tests ask for.
  static void Offer(PageHarness& h, const char* type, int flag, double when, int typeid_2 = 0) {
    h.Exec("insert into info (type, flag, dateandtime, typeid_2) values (?, ?, ?, ?)",
           {Variant(type), Variant(int32_t{flag}), At(when), Variant(int32_t{typeid_2})});
  }
};

TEST_P(SiteStatisticsTest, EmptyTablesGiveZeroEverywhere) {
  QV_REQUIRE_ENGINE(GetParam());
  auto h = EmptySite();
  h->Create(StatisticsPage());
  h->RunBlocks();
  for (const char* f : kRawFields) {
    SCOPED_TRACE(f);
    Variant v = h->FieldValue(f);
    EXPECT_TRUE(v.is_number());  // a number, not an empty value
    EXPECT_EQ(v.Text(), "0");
  }
  for (const char* f : kFormattedFields) EXPECT_EQ(h->FieldValue(f).Text(), "0") << f;
  EXPECT_EQ(h->FieldValue("Qv_todayinfot").Text(), "0");
  EXPECT_EQ(h->Body(), "");
  // Counting no rows is a success and logs nothing. A failed count also shows "0" in the formatted
  // fields, so the empty log is what tells the two apart.
  EXPECT_TRUE(h->ErrorLog().empty());
}

// Places rows on both sides of each condition and window edge, so that a wrong comparison changes
// at least one expected number. The rows must be in before RunBlocks, which fills the fields.
TEST_P(SiteStatisticsTest, CountsAndDateWindows) {
  QV_REQUIRE_ENGINE(GetParam());
  auto h = EmptySite();
  // Sell offers: approved 1 hour ago, exactly 24 hours ago, 24 hours and a second ago, 36 hours
  // ago; one waiting for review. Buy offers: approved 2 hours ago and 49 hours ago.
  Offer(*h, "卖", 1, kNow - kHour, 111);
  // Exactly 24 hours old still counts as today's; the next row, one second older, does not. With
  // the offer of an hour ago that makes todayinfo_sale 2.
  Offer(*h, "卖", 1, kNow - 24 * kHour);
  Offer(*h, "卖", 1, kNow - 24 * kHour - kSecond);
  Offer(*h, "卖", 1, kNow - 36 * kHour, 111);
  // Dated now and in category 111, so its flag alone keeps it out of the counts.
  Offer(*h, "卖", 0, kNow, 111);
  Offer(*h, "买", 1, kNow - 2 * kHour, 111);
  // One hour beyond the 48-hour window: it counts in allinfo_buy (2) but not in yesterdayinfo_all.
  Offer(*h, "买", 1, kNow - 49 * kHour);
  // html_pass becomes 0, 1, 0, yet zxshangji_all is expected to be 3: that counter does not filter
  // on it.
  for (int i = 0; i < 3; ++i)
    h->Exec("insert into vipinfo (title, html_pass) values (?, ?)", {Variant("机会"), Variant(int32_t{i % 2})});
  // Six days old is inside the window of zixun_datetime and eight days old is outside, so 2 of the
  // 3 news rows count.
  h->Exec("insert into news (newsid, dateandtime) values (1, ?)", {At(kNow - 6 * 24 * kHour)});
  h->Exec("insert into news (newsid, dateandtime) values (2, ?)", {At(kNow - kHour)});
  h->Exec("insert into news (newsid, dateandtime) values (3, ?)", {At(kNow - 8 * 24 * kHour)});
  h->Exec("insert into \"Qv_User\" (\"user\", cflag, typeid_2) values ('a', 1, 111)");
  h->Exec("insert into \"Qv_User\" (\"user\", cflag, typeid_2) values ('b', 1, 112)");
  h->Exec("insert into \"Qv_User\" (\"user\", cflag, typeid_2) values ('c', 0, 111)");
  h->Exec("insert into productshow (cpmc, typeid_2, flag) values ('p1', 111, 1)");
  h->Exec("insert into productshow (cpmc, typeid_2, flag) values ('p2', 111, 0)");
  h->Exec("insert into productshow (cpmc, typeid_2, flag) values ('p3', 112, 1)");
  h->Exec("insert into Qv_Class_1 (sortid, \"sort\") values (1, 'a')");
  h->Exec("insert into Qv_Class_1 (sortid, \"sort\") values (2, 'b')");
  for (int t : {11, 12, 21})
    h->Exec("insert into Qv_Class_2 (typeid, sortid, typename) values (?, 1, 't')", {Variant(int32_t{t})});

  frame::PageObject& p = h->Create(StatisticsPage());
  h->RunBlocks();
  struct Want {
    const char* field;
    const char* value;
  };
  // yesterdayinfo_all is 5: the four approved sell offers, aged 1 to 36 hours, plus the buy offer
  // of 2 hours ago. Qv_todayinfot is 2 + 1 = 3.
  const Want wants[] = {
      {"Qv_allinfo_sale", "4"},     {"Qv_allinfo_buy", "2"},      {"Qv_todayinfo_sale", "2"},
      {"Qv_todayinfo_buy", "1"},    {"Qv_todayinfot", "3"},       {"Qv_yesterdayinfo_all", "5"},
      {"Qv_allQv_User", "2"},       {"Qv_zxshangji_all", "3"},    {"Qv_zixun_all", "3"},
      {"Qv_zixun_datetime", "2"},   {"Qv_sort_all", "2"},         {"Qv_type_all", "3"},
      {"Qv_formatnumberUser", "2"}, {"Qv_formatnumbersale", "4"}, {"Qv_formatnumberbuy", "2"},
      {"Qv_formatnumberall", "3"},
  };
  for (const Want& w : wants) EXPECT_EQ(h->FieldValue(w.field).Text(), w.value) << w.field;

  // The prologue does not call the category counters, so they are called by hand. The category may
  // be text or a number. For 111, two approved sell offers match; the buy offer and the unapproved
  // one in that category do not.
  p.field("ttid") = Variant("111");
  EXPECT_EQ(listcount_sale_html_2(p).Text(), "2");
  EXPECT_EQ(listcount_pro_html_2(p).Text(), "1");
  EXPECT_EQ(listcount_cor_html_2(p).Text(), "1");
  // A category without rows gives 0, not an empty value.
  p.field("ttid") = Variant(int32_t{113});
  EXPECT_EQ(listcount_sale_html_2(p).Text(), "0");
  EXPECT_TRUE(h->ErrorLog().empty());
}

// A counter read again on its page is the count as it is now: the same number while nothing
// changed (the engine may answer it from memory), the new one after another connection wrote,
// on this page and on the next.
TEST_P(SiteStatisticsTest, ACounterReadAgainCountsEveryChange) {
  QV_REQUIRE_ENGINE(GetParam());
  auto h = EmptySite();
  Offer(*h, "卖", 1, kNow - 48 * kHour, 111);
  frame::PageObject& p = h->Create(StatisticsPage());
  h->RunBlocks();
  p.field("ttid") = Variant(int32_t{111});
  // One offer exists at the start and each round reads before it adds another, so the reads see 1,
  // 2 and 3. The fourth offer is added after the last read and shows up on the new page below.
  for (int offers = 1; offers <= 3; ++offers) {
    SCOPED_TRACE(offers);
    for (int again = 0; again < 3; ++again) {
      const Variant all = allinfo_sale(p);
      EXPECT_TRUE(all.is_number());
      EXPECT_EQ(all.Text(), std::to_string(offers));
      EXPECT_EQ(listcount_sale_html_2(p).Text(), std::to_string(offers));
      EXPECT_EQ(todayinfo_sale(p).Text(), "0");  // a dated counter, among the kept ones
    }
    Offer(*h, "卖", 1, kNow - 48 * kHour, 111);
  }
  h->Create(StatisticsPage());
  h->RunBlocks();
  EXPECT_EQ(h->FieldValue("Qv_allinfo_sale").Text(), "4");
  // Offers exactly 48 hours old are still inside this window, though outside today's.
  EXPECT_EQ(h->FieldValue("Qv_yesterdayinfo_all").Text(), "4");
  EXPECT_TRUE(h->ErrorLog().empty());
}

TEST_P(SiteStatisticsTest, FormattedCountsAreGroupedByThousands) {
  QV_REQUIRE_ENGINE(GetParam());
  auto h = EmptySite();
  // 1 + 1 + 2 + 4 + ... : eleven doublings give 2048 approved sell offers.
  Offer(*h, "卖", 1, kNow - 48 * kHour);
  // Each pass copies the whole table into itself, which doubles it.
  for (int i = 0; i < 11; ++i)
    h->Exec("insert into info (type, flag, dateandtime) select type, flag, dateandtime from info");
  h->Create(StatisticsPage());
  h->RunBlocks();
  EXPECT_EQ(h->FieldValue("Qv_allinfo_sale").Text(), "2048");
  EXPECT_EQ(h->FieldValue("Qv_formatnumbersale").Text(), "2,048");
}

TEST_P(SiteStatisticsTest, AFailingCounterLogsEachCallAndShowsZero) {
  QV_REQUIRE_ENGINE(GetParam());
  auto h = EmptySite();
  // Removes one table after the setup, so that a single counter fails while the others go on
  // working.
  h->Exec("drop table vipinfo");
  h->Create(StatisticsPage());
  h->RunBlocks();
  EXPECT_TRUE(h->FieldValue("Qv_zxshangji_all").is_empty());
  EXPECT_EQ(h->FieldValue("Qv_formatnumberall").Text(), "0");
  EXPECT_EQ(h->FieldValue("Qv_allinfo_sale").Text(), "0");
  const std::vector<std::string> log = h->ErrorLogTexts();
  ASSERT_EQ(log.size(), 2u);  // asked twice: once for the raw field, once for the formatted one
  // Checks the start of the line, page path and method name; the rest is the engine's own message,
  // which differs between databases.
  for (const std::string& line : log) EXPECT_EQ(line.rfind("\\test\\stats.asp, zxshangji_all: ", 0), 0u) << line;
}

TEST_P(SiteStatisticsTest, CategoryCountersNeedAWholeNumberCategory) {
  QV_REQUIRE_ENGINE(GetParam());
  auto h = EmptySite();
  frame::PageObject& p = h->Create(StatisticsPage());
  h->RunBlocks();
  // No value, a word, and a number followed by SQL: each is refused as a type mismatch, which
  // gives an empty result and one log line per call.
  for (Variant ttid : {Variant(), Variant("abc"), Variant("1;drop table info")}) {
    p.field("ttid") = ttid;
    EXPECT_TRUE(listcount_pro_html_2(p).is_empty());
  }
  const std::vector<std::string> log = h->ErrorLogTexts();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0], "\\test\\stats.asp, listcount_pro_html_2: Type mismatch");
  EXPECT_EQ(h->Scalar("select count(*) from info").Text(), "0");  // the table is still there
}

INSTANTIATE_TEST_SUITE_P(Db, SiteStatisticsTest, ado::testing::AllEngines(), ado::testing::EngineName);

TEST(StatisticsPrologueTest, ARefusedRequestCountsNothing) {
  PageHarness h;
  h.Query("q=select");
  h.Create(StatisticsPage());
  h.RunBlocks();
  EXPECT_EQ(h.Body(), "请勿输入非法字符！");
  // Here even the formatted fields stay empty rather than "0", which shows that the display step
  // did not run, and the empty conn that no connection was opened.
  for (const char* f : kRawFields) EXPECT_TRUE(h.FieldValue(f).is_empty()) << f;
  for (const char* f : kFormattedFields) EXPECT_TRUE(h.FieldValue(f).is_empty()) << f;
  EXPECT_TRUE(h.FieldValue("conn").is_empty());
  EXPECT_TRUE(h.ErrorLog().empty());
}

TEST(StatisticsPrologueTest, SeventeenCallsInOrderAroundTheOtherDisplayFields) {
  PageHarness h;
  // Every counted table gone: each call writes one line, so the log shows the calls in order.
  for (const char* table : {"info", "Qv_User", "vipinfo", "news", "Qv_Class_1", "Qv_Class_2"})
    h.Exec(std::string("drop table if exists ") + table);
  h.Create(StatisticsPage());
  h.RunBlocks();
  // The first eleven calls fill the raw fields in the order of kRawFields, the last four the
  // formatted ones in the order of kFormattedFields.
  const char* const order[] = {"yesterdayinfo_all", "allQv_User",     "allinfo_sale",  "allinfo_buy",
                               "zxshangji_all",     "zixun_all",      "sort_all",      "type_all",
                               "zixun_datetime",    "todayinfo_sale", "todayinfo_buy", "allQv_User",
                               "allinfo_sale",      "allinfo_buy",    "zxshangji_all"};
  const std::vector<std::string> log = h.ErrorLogTexts();
  // 15 + 2 = 17 lines. This is an ASSERT because the indexes below, up to log[16], would run past
  // the end of a shorter log.
  ASSERT_EQ(log.size(), std::size(order) + 2);
  // Cuts the method name out of a log line: from "\test\stats.asp, sort_all: ..." it takes what
  // stands between the first ", " and the next colon, "sort_all".
  auto method = [](const std::string& line) {
    size_t from = line.find(", ") + 2;
    return line.substr(from, line.find(':', from) - from);
  };
  for (size_t i = 0; i < std::size(order); ++i) EXPECT_EQ(method(log[i]), order[i]) << log[i];
  // Then the two day counts once more for their sum, sales first.
  EXPECT_EQ(method(log[15]), "todayinfo_sale") << log[15];
  EXPECT_EQ(method(log[16]), "todayinfo_buy") << log[16];
  for (const char* f : kRawFields) EXPECT_TRUE(h.FieldValue(f).is_empty()) << f;
  for (const char* f : kFormattedFields) EXPECT_EQ(h.FieldValue(f).Text(), "0") << f;
  EXPECT_EQ(h.FieldValue("Qv_todayinfot").Text(), "0");
  // The rest of the display step still runs.
  EXPECT_EQ(h.FieldValue("Qv_Title").Text(), h.FieldValue("WebName").Text());
  EXPECT_FALSE(h.FieldValue("Qv_Title").Text().empty());
  EXPECT_EQ(h.FieldValue("Qv_Web_Url").Text(), h.FieldValue("WebUrl").Text() + h.FieldValue("strDir").Text());
  // Year and month of the harness clock, the month without a leading zero.
  EXPECT_EQ(h.FieldValue("Qv_dates").Text(), "2008.7");
  EXPECT_EQ(h.Body(), "");
}

// The blocks are not run, so the prologue has not opened a connection when the counter is called.
TEST(StatisticsPrologueTest, CountersWithoutAConnectionLogAndGiveNothing) {
  PageHarness h;
  frame::PageObject& p = h.Create(StatisticsPage());
  EXPECT_TRUE(sort_all(p).is_empty());
  EXPECT_EQ(h.ErrorLogTexts(), std::vector<std::string>{"\\test\\stats.asp, sort_all: Object required"});
}

TEST(StatisticsPrologueTest, CountsReachTemplatesAsValueLabels) {
  PageHarness h;
  static const frame::PageClass cls({
      .class_name = "StatisticsTemplatePage",
      .page_path = "\\test\\stats2.asp",
      .fields = frame::Fields(frame::kPrologueFields),
      .blocks = {{1, StatisticsPrologue}},
      .helpers = Helpers(TemplateHelpers(), StatisticsHelpers(), frame::helpers::kFormatDate),
  });
  frame::PageObject& p = h.Create(cls);
  h.RunBlocks();
  // The fixture's own rows are kept here, so the expected number is read from the table instead of
  // being fixed.
  const std::string sorts = h.Scalar("select count(*) from Qv_Class_1").Text();
  EXPECT_EQ(ExpandTemplate(p, "{Qv_sort_all} 个行业"), sorts + " 个行业");
}

}  // namespace
}  // namespace qv::labels
