// Page tests of the generation run shells (makeindex.asp and the list, offer-list and
// trade-category consoles) as one table on both drivers: who is let in by the page's code,
// whole codes only, the request guard and the URL check of the two prologues, and the footer
// only for an admitted administrator. The blocks are called as the pages' host contract says:
// on after a prologue that ended or redirected the response, never after the abort code.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "frame/page_object.h"
#include "platform/vb/functions.h"
#include "tests/support/harness.h"

namespace qv::pages {
namespace {

using frame::testing::Engine;
using frame::testing::PageHarness;

struct RunPage {
  std::string_view prog_id;
  std::string_view path;
  std::string code;
};
const RunPage kRunPages[] = {
    {"Quelvarin.Class189", "\\admin\\makehtml\\makeindex.asp", "131"},
    {"Quelvarin.Class190", "\\admin\\makehtml\\makelist.asp", "133"},
    {"Quelvarin.Class191", "\\admin\\makehtml\\makeofferlist.asp", "134"},
    {"Quelvarin.Class192", "\\admin\\makehtml\\maketrade.asp", "132"},
};

constexpr std::string_view kLoginScript = "<script language='javascript'>this.location.href='login.asp';</SCRIPT>";
constexpr std::string_view kFooterMark = "Copyright &copy;";

// Calls the listed blocks in ascending order until one raises the abort code; the numbers run.
std::vector<int> RunAsHost(PageHarness& h, std::string_view prog_id) {
  h.Create(prog_id);
  std::vector<int> run;
  for (const frame::Block& b : h.Page().page_class().blocks()) {
    run.push_back(b.number);
    if (!h.RunBlock(b.number)) break;
  }
  return run;
}

int Count(const std::string& text, std::string_view piece) {
  int n = 0;
  for (size_t p = text.find(piece); p != std::string::npos; p = text.find(piece, p + 1)) ++n;
  return n;
}

class RunPagesTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override { QV_REQUIRE_ENGINE(GetParam()); }
};

TEST_P(RunPagesTest, ThePageCodeAdmitsAndTheFooterFollowsOnlyThen) {
  struct Case {
    const char* fault;
    bool cookie;
    std::vector<std::string> codes;  // besides the page's own code when `own` is set
    bool own;
    std::string expect;  // "in", "login" or "err"
  };
  const Case cases[] = {
      {"no administrator cookie", false, {}, false, "login"},
      {"another page's code", true, {"01", "141"}, false, "err"},
      {"a code that merely starts with the page's code", true, {"own0"}, false, "err"},
      {"the page's code among others", true, {"01"}, true, "in"},
  };
  for (const RunPage& page : kRunPages) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(page.path) + ": " + c.fault);
      PageHarness h(GetParam());
      std::vector<std::string> codes;
      for (const std::string& code : c.codes) codes.push_back(code == "own0" ? page.code + "0" : code);
      if (c.own) codes.push_back(page.code);
      if (c.cookie) h.AdminLogin("admin", codes);
      const std::vector<int> run = RunAsHost(h, page.prog_id);
      const std::string body = h.Body();
      EXPECT_EQ(run.back() == 7, c.expect == "in");
      EXPECT_EQ(body.find(kFooterMark) != std::string::npos, c.expect == "in") << body;
      EXPECT_EQ(body.find(kLoginScript) != std::string::npos, c.expect == "login") << body;
      EXPECT_EQ(h.Location(), c.expect == "err" ? "err.asp" : "");
      EXPECT_TRUE(h.ErrorLog().empty());
    }
  }
}

TEST_P(RunPagesTest, TheGuardStopsOnlyTheFirstPrologue) {
  for (const RunPage& page : kRunPages) {
    SCOPED_TRACE(page.path);
    PageHarness h(GetParam());
    h.Query("x=update").AdminLogin("admin", {page.code});
    const std::vector<int> run = RunAsHost(h, page.prog_id);
    EXPECT_EQ(h.Body().rfind("请勿输入非法字符！", 0), 0u) << h.Body();
    EXPECT_EQ(Count(h.Body(), "请勿输入非法字符！"), 1);
    EXPECT_FALSE(h.FieldValue("WebName").Text().empty()) << "the second prologue loads the settings";
    EXPECT_EQ(run.back(), 7);
    EXPECT_NE(h.Body().find(kFooterMark), std::string::npos);
  }
}

TEST_P(RunPagesTest, AnAttackPatternIsLoggedByEachPrologue) {
  for (const RunPage& page : kRunPages) {
    SCOPED_TRACE(page.path);
    PageHarness h(GetParam());
    h.Query("x=a+or+b").AdminLogin("admin", {page.code});
    RunAsHost(h, page.prog_id);
    EXPECT_EQ(vb::CLng(h.Scalar("select count(*) from Qv_web_errlog")), 2);
    EXPECT_EQ(h.Location(), "/Error.html");

    // An apostrophe trips the guard first: only the second prologue logs.
    PageHarness q(GetParam());
    q.Query("x=a%27+or+b").AdminLogin("admin", {page.code});
    RunAsHost(q, page.prog_id);
    EXPECT_EQ(vb::CLng(q.Scalar("select count(*) from Qv_web_errlog")), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Db, RunPagesTest, qv::ado::testing::AllEngines(), qv::ado::testing::EngineName);

}  // namespace
}  // namespace qv::pages
