// The console shells of the static-page section: the same page for the same request, log
// lines differing by page path only; no administrator, no page; a guarded word, then the page
// all the same.
#include <gtest/gtest.h>

#include <string>

#include "platform/ado/testing.h"
#include "tests/support/harness.h"

namespace qv::pages {
namespace {

using frame::testing::PageHarness;

class ConsoleShellTest : public ::testing::TestWithParam<ado::testing::Engine> {
 protected:
  void SetUp() override { QV_REQUIRE_ENGINE(GetParam()); }
};

constexpr const char* kPages[] = {"Quelvarin.Class186", "Quelvarin.Class187"};

TEST_P(ConsoleShellTest, BothPagesWriteTheSameForTheSameRequest) {
  std::string bodies[2];
  for (int k = 0; k < 2; ++k) {
    PageHarness h(GetParam());
    h.AdminLogin("admin", {"01"});
    const auto run = h.Run(kPages[k]);
    EXPECT_FALSE(run.aborted);
    EXPECT_TRUE(h.FieldValue("conn").is_object());
    EXPECT_FALSE(h.FieldValue("WebName").Text().empty());
    bodies[k] = h.Body();
    EXPECT_TRUE(h.ErrorLog().empty());
  }
  EXPECT_EQ(bodies[0], bodies[1]);
  EXPECT_FALSE(bodies[0].empty());  // the footer
}

TEST_P(ConsoleShellTest, NoAdministratorGetsOnlyTheLoginScript) {
  for (const char* page : kPages) {
    PageHarness h(GetParam());
    const auto run = h.Run(page);
    EXPECT_TRUE(run.aborted);
    EXPECT_EQ(run.blocks_run, std::vector<int>{1});
    EXPECT_EQ(h.Body(), "<script language='javascript'>this.location.href='login.asp';</SCRIPT>");
    EXPECT_TRUE(h.FieldValue("conn").is_empty());
  }
}

TEST_P(ConsoleShellTest, GuardedWordThenThePageAllTheSame) {
  for (const char* page : kPages) {
    PageHarness h(GetParam());
    h.Form("x=select").AdminLogin("admin", {"01"});
    h.Run(page);
    const std::string body = h.Body();
    EXPECT_EQ(body.find("请勿输入非法字符！"), 0u);
    EXPECT_EQ(body.find("请勿输入非法字符！", 1), std::string::npos);
    EXPECT_TRUE(h.FieldValue("conn").is_object());
    EXPECT_FALSE(h.FieldValue("WebName").Text().empty());
    EXPECT_GT(body.size(), std::string("请勿输入非法字符！").size());  // the footer follows
  }
}

// " and " in the query string: the guard of Velmarto1 refuses it without a log row; the URL
// check of Velmarto3 stores one row and redirects.
TEST_P(ConsoleShellTest, AndInTheQueryStringIsLoggedOnce) {
  for (const char* page : kPages) {
    PageHarness h(GetParam());
    h.Exec("delete from Qv_web_errlog");
    h.Query("a=1+and+1").AdminLogin("admin", {"01"});
    h.Run(page);
    EXPECT_EQ(h.Location(), "/Error.html");
    EXPECT_EQ(h.Scalar("select count(*) from Qv_web_errlog").Text(), "1");
  }
}

INSTANTIATE_TEST_SUITE_P(Db, ConsoleShellTest, ado::testing::AllEngines(), ado::testing::EngineName);

}  // namespace
}  // namespace qv::pages
