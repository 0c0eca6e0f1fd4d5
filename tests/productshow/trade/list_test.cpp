// Page tests of the trade list page (Class567, /productshow/trade/list.asp): its object carries
// the statistics prologue and nothing else, on both engines.
#include <gtest/gtest.h>

#include <string>

#include "frame/fields.h"
#include "tests/productshow/fixture.h"

namespace qv::pages::products_test {
namespace {

using frame::testing::Engine;

constexpr std::string_view kTradeList = "Quelvarin.Class567";

class TradeListPage : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override { QV_REQUIRE_ENGINE(GetParam()); }
};

void ExpectEmptySlots(const Variant& v) {
  ASSERT_TRUE(v.is_array());
  ASSERT_EQ(v.as_array().size(), 21u);
  for (const Variant& x : v.as_array()) EXPECT_TRUE(x.is_empty());
}

TEST_P(TradeListPage, FillsTheSiteFiguresAndWritesNothing) {
  PageHarness h(GetParam());
  h.Create(kTradeList);
  ExpectEmptySlots(h.FieldValue("e"));
  ExpectEmptySlots(h.FieldValue("strarray"));
  const auto run = h.RunBlocks();
  EXPECT_EQ(run.blocks_run, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(h.Body(), "");
  EXPECT_TRUE(h.ErrorLog().empty()) << h.ErrorLogTexts().front();
  const std::string sells = h.Scalar("select count(*) from info where [type]='卖' and flag=1").Text();
  EXPECT_EQ(h.FieldValue("Qv_allinfo_sale").Text(), sells);
  EXPECT_EQ(h.FieldValue("Qv_formatnumbersale").Text(), sells);
  EXPECT_EQ(h.FieldValue("Qv_sort_all").Text(), h.Scalar("select count(*) from Qv_Class_1").Text());
  EXPECT_EQ(h.FieldValue("Qv_Title").Text(), "全球商贸网");
  for (std::string_view name : {"todayinfot", "Qv_post", "Qv_L_TOTALREC"}) {
    EXPECT_TRUE(h.FieldValue(name).is_empty()) << name;
  }
  ExpectEmptySlots(h.FieldValue("e"));
  // FormatDate, called as the host page may, agrees with the prologue's date field.
  frame::HelperArgs args{Variant(vb::Date()), Variant(int16_t{1})};
  EXPECT_EQ(h.Page().CallHelper("FormatDate", args).Text(), h.FieldValue("Qv_FormatDatedate").Text());
  // So does a counter called directly.
  EXPECT_EQ(h.Page().CallHelper("allinfo_sale", {}).Text(), sells);
}

TEST_P(TradeListPage, GuardRefusalLeavesEveryFieldEmpty) {
  PageHarness h(GetParam());
  h.Query("keyword=select");
  const auto run = h.Run(kTradeList);
  EXPECT_EQ(run.blocks_run, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(h.Body(), "请勿输入非法字符！");
  for (std::string_view name : frame::kPrologueFieldNames) {
    EXPECT_TRUE(h.FieldValue(name).is_empty()) << name;
  }
  ExpectEmptySlots(h.FieldValue("e"));
  EXPECT_TRUE(h.ErrorLog().empty());
}

// An attack pattern in the query string: one log row and the redirect; the host page still
// calls the two empty blocks, which do nothing.
TEST_P(TradeListPage, InjectionPatternIsLoggedAndRedirected) {
  PageHarness h(GetParam());
  h.Query("id=1%20or%201");
  h.Create(kTradeList);
  EXPECT_TRUE(h.RunBlock(1));
  EXPECT_EQ(h.Location(), "/Error.html");
  EXPECT_EQ(h.RunBlockText(2), "");
  EXPECT_EQ(h.RunBlockText(3), "");
  EXPECT_EQ(h.Scalar("select count(*) from Qv_web_errlog").Text(), "1");
  EXPECT_TRUE(h.FieldValue("Qv_allinfo_sale").is_empty());
}

INSTANTIATE_TEST_SUITE_P(Db, TradeListPage, ado::testing::AllEngines(), ado::testing::EngineName);

}  // namespace
}  // namespace qv::pages::products_test
