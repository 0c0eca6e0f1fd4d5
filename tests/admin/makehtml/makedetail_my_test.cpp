// The generation status page: per kind, the rows with and without a static copy, written bare
// where the host page calls the figure blocks (first, second, second again).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ado/testing.h"
#include "tests/support/harness.h"

namespace qv::pages {
namespace {

using frame::testing::PageHarness;
using vb::Variant;

class StatusPageTest : public ::testing::TestWithParam<ado::testing::Engine> {
 protected:
  void SetUp() override { QV_REQUIRE_ENGINE(GetParam()); }
};

constexpr const char* kPage = "Quelvarin.Class188";

// The 27 writes, in block order, each as its own text.
std::vector<std::string> Writes(PageHarness& h) {
  h.Create(kPage);
  for (int b = 1; b <= 3; ++b) h.RunBlock(b);
  std::vector<std::string> out;
  for (int group = 0; group < 9; ++group) {
    const int base = 5 + 5 * group;
    h.RunBlock(base);
    for (int b = base + 1; b <= base + 3; ++b) out.push_back(h.RunBlockText(b));
    h.RunBlock(base + 4);
  }
  return out;
}

TEST_P(StatusPageTest, CountsEachKindWithAndWithoutACopy) {
  PageHarness h(GetParam());
  for (const char* table : {"info", "productshow", "vipinfo", "expo", "expoinfo", "news", "help"}) {
    h.Exec(std::string("update ") + table + " set html_pass=2");  // counted in neither figure
  }
  h.Exec("update Qv_User set html_pass=NULL");
  h.Exec("update info set html_pass=1, flag=1 where info_id in (select min(info_id) from info)");
  h.Exec("delete from help");
  h.Exec("insert into help (sortid, typeid, html_pass) values (1, 1, 0)");
  h.Exec("insert into help (sortid, typeid, html_pass) values (1, 1, 0)");
  h.Exec("insert into help (sortid, typeid, html_pass) values (1, 1, 1)");
  h.AdminLogin("admin", {"01"});
  const std::string sell_type =
      h.Scalar("select type from info where info_id in (select min(info_id) from info)").Text();
  const std::vector<std::string> writes = Writes(h);
  ASSERT_EQ(writes.size(), 27u);
  // Sell offers first, then buy offers: the one offer with a copy is in its type's first figure.
  EXPECT_EQ(writes[0], sell_type == "卖" ? "1" : "0");
  EXPECT_EQ(writes[3], sell_type == "买" ? "1" : "0");
  for (int k : {1, 2, 4, 5}) EXPECT_EQ(writes[k], "0") << k;
  for (int k = 6; k < 24; ++k) EXPECT_EQ(writes[k], "0") << k;  // 2 and NULL in neither figure
  EXPECT_EQ(writes[24], "1");
  EXPECT_EQ(writes[25], "2");
  EXPECT_EQ(writes[26], "2");
  // Figures stay after the close blocks; the record sets and conn are gone.
  EXPECT_EQ(h.FieldValue("cxhelp").Text(), "1");
  EXPECT_EQ(h.FieldValue("sqlhelp2").Text(), "select * from help where html_pass=0");
  EXPECT_TRUE(h.FieldValue("rsshelp").is_object());  // Nothing
  const std::string footer = h.RunBlockText(51);
  EXPECT_FALSE(footer.empty());
  EXPECT_TRUE(h.ErrorLog().empty()) << h.ErrorLogTexts().front();
}

// No connection: every count and every close block logs one line, nothing is written.
TEST_P(StatusPageTest, NoConnectionGivesEighteenLinesAndNoFigures) {
  PageHarness h(GetParam());
  h.AdminLogin("admin", {"01"});
  h.Create(kPage);
  for (int b = 1; b <= 3; ++b) h.RunBlock(b);
  h.Page().field("conn") = Variant();
  std::string written;
  for (int b = 5; b <= 49; ++b) written += h.RunBlockText(b);
  EXPECT_EQ(written, "");
  EXPECT_EQ(h.ErrorLog().size(), 18u);
  EXPECT_TRUE(h.ErrorLogTexts().front().starts_with("\\admin\\makehtml\\makedetail_my.asp, Velmarto5: "));
  // A close block closes nothing of a kind whose first query failed.
  EXPECT_FALSE(h.FieldValue("rss").is_nothing());
  EXPECT_EQ(
      h.ErrorLogTexts()[1],
      "\\admin\\makehtml\\makedetail_my.asp, Velmarto9: Operation is not allowed when the object is closed.");
}

// Only the second statement of a kind fails: the help articles are read through a view whose
// rows without a copy cannot be evaluated (the integer overflows), so the count of the rows with
// a copy succeeds and the count of the rows without one fails on the database itself.
TEST_P(StatusPageTest, FailingSecondQueryKeepsTheFirstFigureAndStopsTheClose) {
  PageHarness h(GetParam());
  h.Exec("alter table help rename to qv_help_rows");
  h.Exec("create view help as select * from qv_help_rows where abs(html_pass - 9223372036854775807 - 1) > 0");
  h.Exec("delete from qv_help_rows");
  for (int pass : {1, 1, 0}) {
    h.Exec("insert into qv_help_rows (sortid, typeid, html_pass) values (1, 1, ?)", {Variant(pass)});
  }
  h.AdminLogin("admin", {"01"});
  h.Create(kPage);
  for (int b = 1; b <= 3; ++b) h.RunBlock(b);
  for (int b = 5; b <= 44; ++b) h.RunBlock(b);
  ASSERT_TRUE(h.ErrorLog().empty()) << h.ErrorLogTexts().front();
  h.RunBlock(45);
  EXPECT_EQ(h.RunBlockText(46), "2");
  EXPECT_EQ(h.RunBlockText(47), "");
  EXPECT_EQ(h.RunBlockText(48), "");
  EXPECT_EQ(h.FieldValue("cxhelp").Text(), "2");
  EXPECT_TRUE(h.FieldValue("helpy2").is_empty());
  EXPECT_EQ(h.FieldValue("sqlhelp2").Text(), "select * from help where html_pass=0");
  h.RunBlock(49);
  // The first set is closed and emptied; the close stops at the second, so conn stays open.
  EXPECT_TRUE(h.FieldValue("rsshelp").is_nothing());
  EXPECT_FALSE(h.FieldValue("rsshelp2").is_nothing());
  const auto conn = h.FieldValue("conn").TryAs<ado::Connection>();
  ASSERT_TRUE(conn);
  EXPECT_EQ(conn->State(), ado::adStateOpen);
  const std::vector<std::string> log = h.ErrorLogTexts();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_TRUE(log[0].starts_with("\\admin\\makehtml\\makedetail_my.asp, Velmarto45: ")) << log[0];
  EXPECT_TRUE(log[1].starts_with("\\admin\\makehtml\\makedetail_my.asp, Velmarto49: ")) << log[1];
  EXPECT_NE(h.RunBlockText(51), "");
}

// The last close block gives up the connection; the footer after it needs only the settings.
TEST_P(StatusPageTest, LastCloseEmptiesConnAndTheFooterIsStillWritten) {
  PageHarness h(GetParam());
  h.AdminLogin("admin", {"01"});
  const auto run = h.Run(kPage);
  EXPECT_FALSE(run.aborted);
  ASSERT_FALSE(run.blocks_run.empty());
  EXPECT_EQ(run.blocks_run.back(), 51);
  EXPECT_TRUE(h.FieldValue("conn").is_nothing());
  const std::string web_name = h.Scalar("select WebName from Qv_web_config").Text();
  ASSERT_FALSE(web_name.empty());
  const std::string body = h.Body();
  const size_t footer = body.rfind(web_name);
  ASSERT_NE(footer, std::string::npos);
  EXPECT_NE(body.find(h.FieldValue("WebUrl1").Text(), footer), std::string::npos);
  EXPECT_TRUE(h.ErrorLog().empty()) << h.ErrorLogTexts().front();
}

TEST_P(StatusPageTest, NoAdministratorNoCount) {
  PageHarness h(GetParam());
  const auto run = h.Run(kPage);
  EXPECT_TRUE(run.aborted);
  EXPECT_EQ(run.blocks_run, std::vector<int>{1});
}

INSTANTIATE_TEST_SUITE_P(Db, StatusPageTest, ado::testing::AllEngines(), ado::testing::EngineName);

}  // namespace
}  // namespace qv::pages
