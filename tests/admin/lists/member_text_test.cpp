// Page tests of what members wrote as the review lists of offers and products show it: company
// names and subjects with markup, quotes, ampersands and labels arrive as text (the lists
// are written straight out, so a label stays as typed), and a text
// stored HTML-encoded shows as it was typed, on both engines.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/admin/lists/review_fixture.h"

namespace qv::pages {
namespace {

using frame::testing::Engine;
using namespace review_test;

class ReviewListMemberTextTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override { QV_REQUIRE_ENGINE(GetParam()); }
};

// One list and the row that shows there.
struct ListCase {
  std::string_view page;
  int rows_block;
  std::string query;
  std::string code;
  int member_flag;
  bool product;  // a product row, else an offer row
};

const std::vector<ListCase>& Lists() {
  static const std::vector<ListCase> lists = {
      {"Quelvarin.Class202", 16, "action=1", "32", 0, false},  // offers of ordinary members
      {"Quelvarin.Class198", 18, "action=1", "34", 1, false},  // offers of paid members
      {"Quelvarin.Class216", 16, "action=1", "42", 0, true},   // products
      {"Quelvarin.Class218", 15, "", "43", 1, true},           // recommended products
  };
  return lists;
}

// Writes one row whose company name and subject are `company` and `subject`; returns the rows.
std::string RowsShowing(Engine engine, const ListCase& list, const std::string& company,
                        const std::string& subject) {
  PageHarness h(engine);
  h.Exec("delete from info");
  h.Exec("delete from productshow");
  const int member = AddMember(h, "member1", list.member_flag, company);
  if (list.product) {
    AddProduct(h, {.gsid = member, .cpmc = subject, .flag = 1, .zsbz = "02"});
  } else {
    AddOffer(h, {.gsid = member, .showname = subject, .flag = 1});
  }
  h.Query(list.query).AdminLogin("admin", {list.code});
  const std::string rows = RunUpTo(h, list.page, list.rows_block);
  EXPECT_TRUE(h.ErrorLog().empty()) << h.ErrorLogTexts().front();
  return rows;
}

TEST_P(ReviewListMemberTextTest, CompanyNamesAndSubjectsArriveEscaped) {
  struct Text {
    std::string stored, shown;
  };
  const std::vector<Text> texts = {
      {"<b>x</b>", "&lt;b&gt;x&lt;/b&gt;"},
      {"say \"hi\"", "say &quot;hi&quot;"},
      {"A&B", "A&amp;B"},
      {"{Qv_Title}", "{Qv_Title}"},              // written as the page's own text: no label engine runs
      {"&lt;i&gt;A&amp;B", "&lt;i&gt;A&amp;B"},  // stored encoded: shown once-encoded
  };
  for (const ListCase& list : Lists()) {
    for (const Text& t : texts) {
      SCOPED_TRACE(std::string(list.page) + " " + t.stored);
      const std::string rows = RowsShowing(GetParam(), list, t.stored, t.stored);
      EXPECT_EQ(Count(rows, t.shown), 2) << rows;
      EXPECT_FALSE(Has(rows, "<b>x")) << rows;
      EXPECT_FALSE(Has(rows, "\"hi\"")) << rows;
      EXPECT_FALSE(Has(rows, "A&B")) << rows;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Db, ReviewListMemberTextTest, ado::testing::AllEngines(), ado::testing::EngineName);

}  // namespace
}  // namespace qv::pages
