// Page tests of the advertisement preview (Class14, /admin/ad/Advertisement.asp) and call-code
// (Class20, /admin/ad/JsDm.asp) pages: their texts byte for byte, the number taken only from the
// query string, and what each writes for values it must not trust or rows that do not exist.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/admin/ad/ad_fixture.h"

namespace qv::pages {
namespace {

using namespace ad_test;

class AdPreviewTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override { QV_REQUIRE_ENGINE(GetParam()); }
};

void SiteAddress(PageHarness& h, const std::string& url, const std::string& dir) {
  h.Exec("update Qv_web_config set WebUrl=?, strDir=?", {Variant(url), Variant(dir)});
}

// What the preview's own blocks write after the checks.
std::string Preview(PageHarness& h) {
  h.AdminLogin("admin", {"113"});
  h.Create(kPreview);
  h.RunBlocks(1, 5);
  const size_t before = h.Body().size();
  h.RunBlock(6);
  h.RunBlock(7);
  return h.Body().substr(before);
}

TEST_P(AdPreviewTest, PreviewLoadsTheAdServerPageWithTheNumberEncoded) {
  struct Case {
    const char* what;
    std::string query, form;
    std::string url, dir;
    std::string source;  // what follows "adid=" in the source
    Variant field;       // adid as the page keeps it
  } cases[] = {
      {"a number", "adid=7", "", "http://www.example.com", "/", "7", Variant("7")},
      {"no adid", "", "", "http://www.example.com", "/", "", Variant()},
      {"adid only in the form", "x=1", "adid=7", "http://www.example.com", "/", "", Variant()},
      {"quote, blank, brackets and ampersand", "adid=a%22b%20%3Cc%3E%26d", "", "http://www.example.com", "/",
       "a%22b+%3Cc%3E%26d", Variant("a\"b <c>&d")},
      {"given twice", "adid=3&adid=4", "", "http://www.example.com", "/", "3%2C+4", Variant("3, 4")},
      {"site address without a closing slash", "adid=7", "", "http://www.example.com", "/b2b", "7", Variant("7")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PageHarness h(GetParam());
    SiteAddress(h, c.url, c.dir);
    h.Query(c.query).Form(c.form);
    EXPECT_EQ(Preview(h), "<script language='javascript' src='" + c.url + c.dir + "ad/ad.asp?adid=" + c.source +
                              "'></script>");
    EXPECT_EQ(h.FieldValue("adid").Text(), c.field.Text());
    EXPECT_EQ(h.FieldValue("adid").is_empty(), c.field.is_empty());
    EXPECT_TRUE(h.ErrorLog().empty());
  }
}

// A semicolon without blanks is refused by the guard of the first prologue but passes the URL
// check: the second prologue opens the site all the same and the preview follows the guard's line.
TEST_P(AdPreviewTest, GuardRefusalStillGetsThePreview) {
  PageHarness h(GetParam());
  SiteAddress(h, "http://www.example.com", "/");
  h.Query("adid=1;2").AdminLogin("admin", {"113"});
  const auto run = h.Run(kPreview);
  EXPECT_FALSE(run.aborted);
  const std::string element =
      "<script language='javascript' src='http://www.example.com/ad/ad.asp?adid=1%3B2'></script>";
  EXPECT_EQ(h.Body().rfind("请勿输入非法字符！" + element, 0), 0u) << h.Body();
}

// What the call-code page writes from its own blocks, and the blocks that ran.
struct CallCode {
  std::string text;
  frame::testing::RunOutcome run;
};
CallCode RunCallCode(PageHarness& h, const std::string& query, const std::string& form = "") {
  h.Query(query).Form(form).AdminLogin("admin", {"113"});
  h.Create(kCallCode);
  CallCode out;
  out.run = h.RunBlocks(1, 5);
  const size_t before = h.Body().size();
  const auto own = h.RunBlocks(6, 13);
  out.text = h.Body().substr(before);
  out.run.blocks_run.insert(out.run.blocks_run.end(), own.blocks_run.begin(), own.blocks_run.end());
  out.run.aborted = own.aborted;
  return out;
}

// The name is stored as posted: every place shows it as text, and the snippets, which carry only
// the number, stay what a template needs pasted.
TEST_P(AdPreviewTest, CallCodeWritesTheNameAsTextAndBothSnippets) {
  struct Case {
    const char* name;
    const char* shown;
  } cases[] = {
      {"首页通栏", "首页通栏"},
      {"首页<b>通栏</b>", "首页&lt;b&gt;通栏&lt;/b&gt;"},
      {"\"><img src=x onerror=alert(1)>", "&quot;&gt;&lt;img src=x onerror=alert(1)&gt;"},
      {"A&amp;B", "A&amp;amp;B"},  // shown as stored, not as the entity's character
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageHarness h(GetParam());
    SiteAddress(h, "http://www.example.com", "/");
    StoreAd(h, {.adid = 12, .name = Variant(c.name)});
    const CallCode code = RunCallCode(h, "adid=12");
    const std::string shown = c.shown;
    EXPECT_EQ(code.text, shown + "<script src='{Qv_Web_Url}ad/ad.asp?adid=12'></script>" + shown + shown +
                             "<script src='{Qv_Web_Url}ad/Js/12.js'></script>" + shown);
    EXPECT_EQ(code.text.find("<img"), std::string::npos);
    EXPECT_EQ(code.text.find("http://www.example.com"), std::string::npos);
    EXPECT_EQ(h.FieldValue("Qv_Web_Url").Text(), "http://www.example.com/");
    EXPECT_EQ(vb::CLng(h.FieldValue("adid")), 12);
    EXPECT_TRUE(h.FieldValue("rs").is_nothing());
    EXPECT_TRUE(h.FieldValue("conn").is_nothing());
    EXPECT_TRUE(h.ErrorLog().empty());
  }
}

TEST_P(AdPreviewTest, CallCodeRefusesAnythingButAWholeNumberInTheQueryString) {
  struct Case {
    std::string query, form;
  } cases[] = {
      {"", ""},         {"adid=", ""},    {"adid=abc", ""},       {"adid=12abc", ""},
      {"adid=3.5", ""}, {"adid=1e3", ""}, {"other=1", "adid=12"},  // a posted adid does not count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query + " / " + c.form);
    PageHarness h(GetParam());
    StoreAd(h, {.adid = 12});
    const CallCode code = RunCallCode(h, c.query, c.form);
    EXPECT_TRUE(code.run.aborted);
    EXPECT_EQ(code.run.blocks_run.back(), 6);
    EXPECT_EQ(h.Location(), "/login/chklogin.asp?login=4");
    EXPECT_EQ(code.text, "");
    EXPECT_TRUE(h.ErrorLog().empty());
  }
}

// A number without a row: each name block logs its failure and writes nothing; the snippets carry
// the number all the same, and the closing block closes both objects without a line.
TEST_P(AdPreviewTest, CallCodeForANumberWithoutARow) {
  PageHarness h(GetParam());
  const CallCode code = RunCallCode(h, "adid=99");
  EXPECT_FALSE(code.run.aborted);
  EXPECT_EQ(
      code.text,
      "<script src='{Qv_Web_Url}ad/ad.asp?adid=99'></script><script src='{Qv_Web_Url}ad/Js/99.js'></script>");
  const auto log = h.ErrorLogTexts();
  ASSERT_EQ(log.size(), 4u);
  const char* blocks[] = {"Velmarto7", "Velmarto9", "Velmarto10", "Velmarto12"};
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(log[k].rfind("\\admin\\ad\\JsDm.asp, " + std::string(blocks[k]) + ": ", 0), 0u) << log[k];
  }
  EXPECT_TRUE(h.FieldValue("rs").is_nothing());
  EXPECT_TRUE(h.FieldValue("conn").is_nothing());
}

INSTANTIATE_TEST_SUITE_P(Db, AdPreviewTest, ado::testing::AllEngines(), ado::testing::EngineName);

}  // namespace
}  // namespace qv::pages
