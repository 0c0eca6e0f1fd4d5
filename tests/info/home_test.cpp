// Page tests of the news home page (Class400, /info/index.asp) and the hot-news page (Class395,
// /info/hot/index.asp): each writes only its own template, expanded with the site statistics,
// or redirects to its static copy; the failures that write nothing. Both engines.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "tests/info/news_fixture.h"

namespace qv::pages::news_test {
namespace {

struct TwinPage {
  std::string_view prog_id;
  std::string_view column;        // its template
  std::string_view other_column;  // the twin's template
  std::string_view log_prefix;
};
const TwinPage kTwins[] = {
    {kHome, "info_index", "info_hot", "\\info\\index.asp, Velmarto5: "},
    {kHot, "info_hot", "info_index", "\\info\\hot\\index.asp, Velmarto5: "},
};

class NewsHomePages : public ::testing::TestWithParam<std::tuple<Engine, int>> {
 protected:
  void SetUp() override { QV_REQUIRE_ENGINE(std::get<0>(GetParam())); }
  Engine engine() const { return std::get<0>(GetParam()); }
  const TwinPage& page() const { return kTwins[std::get<1>(GetParam())]; }
};

// Static pages off: the output of the last block is the page's own template expanded: value
// labels of the display fields and the statistics, an unknown one gone, a link label resolved.
TEST_P(NewsHomePages, WritesItsOwnTemplateExpanded) {
  PageHarness h(engine());
  SetStatic(h, Variant(int32_t{0}), Variant(int32_t{1}));
  SetTemplate(h, page().column,
              Variant("<h1>{Qv_Title}</h1>{Qv_zixun_all}/{Qv_L_BODY}/"
                      "<a href=\"/info/community/{Qv_href(2,0,3,0,0)}\">x</a>"));
  SetTemplate(h, page().other_column, Variant("twin"));
  h.Exec("delete from news");
  AddNumberedItems(h, 1, 3);
  const std::string out = RunAfterPrologue(h, page().prog_id);
  EXPECT_EQ(out, "<h1>" + h.FieldValue("WebName").Text() +
                     "</h1>3//<a href=\"/info/community/list.asp?typeid=3\">x</a>");
  EXPECT_EQ(h.FieldValue("pencat").Text(), out);
  // The template was read through the page's own rs, closed after the read.
  ASSERT_TRUE(h.FieldValue("rs").is_object());
  EXPECT_EQ(h.FieldValue("rs").As<ado::Recordset>()->State(), ado::adStateClosed);
  EXPECT_TRUE(h.ErrorLog().empty());
}

// Static pages on: a redirect to index.<extension> beside the page, then the abort code; only
// html_off decides.
TEST_P(NewsHomePages, StaticPagesRedirectToTheCopyBesideThePage) {
  struct Case {
    int sort_off;
    Variant extension;
    std::string target;
  };
  const Case cases[] = {
      {0, Variant("html"), "index.html"},
      {1, Variant("shtml"), "index.shtml"},
      {0, Variant(""), "index."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    PageHarness h(engine());
    SetStatic(h, Variant(int32_t{1}), Variant(int32_t{c.sort_off}), c.extension);
    SetTemplate(h, page().column, Variant("template"));
    const auto outcome = h.Run(page().prog_id);
    EXPECT_TRUE(outcome.aborted);
    EXPECT_EQ(outcome.blocks_run.back(), 5);
    EXPECT_EQ(h.Location(), c.target);
    EXPECT_EQ(h.Body(), "");
    EXPECT_TRUE(h.FieldValue("pencat").is_empty());
    EXPECT_TRUE(h.ErrorLog().empty());
  }
}

// The cases that write nothing: a switch that is no number, no template row, a guard refusal
// (one line from the block), and an empty template column (no line at all).
TEST_P(NewsHomePages, FailuresWriteNothing) {
  {
    SCOPED_TRACE("html_off NULL");
    PageHarness h(engine());
    SetStatic(h, Variant::Null(), Variant(int32_t{0}));
    EXPECT_EQ(RunAfterPrologue(h, page().prog_id), "");
    EXPECT_FALSE(h.Redirected());
    EXPECT_EQ(LogLinesOf(h, page().log_prefix).size(), 1u);
  }
  {
    SCOPED_TRACE("no template row");
    PageHarness h(engine());
    h.Exec("delete from Qv_pelk_Temp");
    EXPECT_EQ(RunAfterPrologue(h, page().prog_id), "");
    EXPECT_EQ(LogLinesOf(h, page().log_prefix).size(), 1u);
    // The failed read leaves the template's record set open in rs.
    ASSERT_TRUE(h.FieldValue("rs").is_object());
    EXPECT_EQ(h.FieldValue("rs").As<ado::Recordset>()->State(), ado::adStateOpen);
  }
  {
    SCOPED_TRACE("guard");
    PageHarness h(engine());
    h.Query("a=(1)");
    h.Run(page().prog_id);
    EXPECT_EQ(h.Body(), "请勿输入非法字符！");
    EXPECT_EQ(LogLinesOf(h, page().log_prefix).size(), 1u);
  }
  {
    SCOPED_TRACE("empty template");
    PageHarness h(engine());
    SetTemplate(h, page().column, Variant::Null());
    EXPECT_EQ(RunAfterPrologue(h, page().prog_id), "");
    EXPECT_TRUE(h.ErrorLog().empty());
  }
}

std::string TwinName(const ::testing::TestParamInfo<std::tuple<Engine, int>>& info) {
  return ado::testing::EngineLabel(std::get<0>(info.param)) + (std::get<1>(info.param) == 0 ? "_Home" : "_Hot");
}

INSTANTIATE_TEST_SUITE_P(Db, NewsHomePages,
                         ::testing::Combine(ado::testing::AllEngines(), ::testing::Values(0, 1)), TwinName);

}  // namespace
}  // namespace qv::pages::news_test
