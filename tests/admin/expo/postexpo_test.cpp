// Page tests of the exhibition add page (Class47, /admin/expo/postexpo.asp): the rules and
// their lines, the stored row and its redirect, the write-back of a rejected post, and that only
// a POST is read, on both engines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/web/codec.h"
#include "tests/admin/expo/expo_fixture.h"

namespace qv::pages {
namespace {

using frame::testing::Engine;
using namespace expo_test;

// Builds posts from one complete form, sends them through a PageHarness and compares the text
// written, the redirect and the rows of expo. CompleteForm supplies the fields, With changes
// single values and Body encodes the result as a request body. A test sets the request and the
// login on the harness first, then either steps through the page with RunUpTo and RunNext or runs
// it whole with Run. Row counts are taken before the run, so a post that should store nothing can
// be checked against them.
constexpr std::string_view kPage = "Quelvarin.Class47";
// The block that writes the rule lines. A stored post ends here with its redirect; a rejected one
// goes on to the write-back blocks from 10.
constexpr int kPostBlock = 9;

class ExpoAddTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override { QV_REQUIRE_ENGINE(GetParam()); }
};

using FormFields = std::vector<std::pair<std::string, std::string>>;

// A form that passes every rule.
FormFields CompleteForm(const std::string& title) {
  // The title must be non-empty and not yet taken for the form to pass. The fields left empty are
  // ones no rule asks for; they are still listed because With can only change a field that is
  // present.
  return {{"title", title},
          {"holdCountry", "CN"},
          {"beginDate", "2008-10-01"},
          {"endDate", "2008-10-03"},
          {"expireDate", "2008-09-20"},
          {"place", "广州琶洲展馆"},
          {"authorize", ""},
          {"frontFor", "广东省贸促会"},
          {"undertake", ""},
          {"aidance", ""},
          {"brief", "华南秋季展会"},
          {"product", "机械、电子"},
          {"charge", ""},
          {"activity", ""},
          {"linkman", "张伟"},
          {"company", ""},
          {"country1", "中国"},
          {"province", "广东"},
          {"city", "广州"},
          {"address", "阅江中路380号"},
          {"zip", "510335"},
          {"phone", "020-89100000"},
          {"fax", ""},
          {"mobile", ""},
          {"email", ""},
          {"homepage", ""},
          {"sh", "1"}};
}
// The form is a copy, so calls nest and the caller's form stays as it was. A name the form lacks
// changes nothing and raises no error, so a misspelt one leaves a form that still passes.
FormFields With(FormFields form, const std::string& name, const std::string& value) {
  for (auto& [k, v] : form) {
    if (k == name) v = value;
  }
  return form;
}
// Only the values are encoded; names go in as they are. The "&" is put before each field but the
// first, as in "title=x&sh=1".
std::string Body(const FormFields& form) {
  std::string body;
  for (const auto& [k, v] : form) body += (body.empty() ? "" : "&") + k + "=" + web::UrlEncode(v);
  return body;
}

int64_t Expos(PageHarness& h) { return vb::CLng(h.Scalar("select count(*) from expo")); }

// The lines of the failed rules, in rule order, as the post block writes them.
TEST_P(ExpoAddTest, RulesWriteTheirLines) {
  // The numbers are positions in the rule order: the taken-title rule is second, which makes the
  // brief ninth and the phone fourteenth.
  const std::string kLine1 = "<li>没有填写展会名称</li>", kLine2 = "<li>此展会名称已经存在，请重新设置</li>",
                    kLine9 = "<li>没有填写展会简介</li>",
                    kLine12 = "<li>国家如果选择了中国，必须选择地级市和市、县</li>",
                    kLine14 = "<li>没有填写固定电话</li>";
  // An empty post fails twelve of the fourteen rules: with no title there is none to be taken, and
  // with no country the China rule does not apply.
  const std::string kTwelve =
      "<li>没有填写展会名称</li><li>没有填写举办国家</li><li>没有填写参展开始日期</li><li>没有填写参展结束日期</li>"
      "<li>没有填写报名截止日期</li><li>参展地(展馆)</li><li>没有填写主办单位</li><li>没有填写展会简介</li>"
      "<li>没有填写参展范围</li><li>没有填写联系人</li><li>没有填写联系地址</li><li>没有填写固定电话</li>";
  // Must match a title the harness's data already holds, or the page would store the post and
  // redirect.
  const std::string kTaken = "2008华南国际电子元器件博览会";  // a demo exhibition
  // Every case must leave the table unchanged, so a form that passes all rules may appear only
  // where the post is not read. That is why the other-country case has an empty title: its single
  // line shows that the China rule stayed silent.
  struct Case {
    std::string what, query, body;
    std::string method;
    std::string lines;  // after the "<br>"
  } cases[] = {
      {"first visit", "", "", "GET", ""},
      {"add in the query without a form body", "action=add", "", "POST", kTwelve},
      {"add on a GET reads nothing", "action=add", "", "GET", ""},
      {"add in another letter case", "action=ADD", Body(CompleteForm("新展会")), "POST", ""},
      {"a new title without phone", "action=add", Body(With(CompleteForm("新展会"), "phone", "")), "POST",
       kLine14},
      {"a title of blanks", "action=add", Body(With(CompleteForm("x"), "title", "   ")), "POST", kLine1},
      {"an existing title", "action=add", Body(CompleteForm(kTaken)), "POST", kLine2},
      {"an existing title and no brief", "action=add", Body(With(CompleteForm(kTaken), "brief", "")), "POST",
       kLine2 + kLine9},
      {"China without a city", "action=add", Body(With(CompleteForm("新展会"), "city", "")), "POST", kLine12},
      {"China without province and city", "action=add",
       Body(With(With(CompleteForm("新展会"), "city", ""), "province", "")), "POST", kLine12},
      {"China with blanks around it", "action=add",
       Body(With(With(CompleteForm("新展会"), "country1", " 中国 "), "city", "")), "POST", kLine12},
      {"another country needs no city", "action=add",
       Body(With(With(With(CompleteForm(""), "country1", "日本"), "city", ""), "province", "")), "POST", kLine1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PageHarness h(GetParam());
    const int64_t before = Expos(h);
    h.Query(c.query).Form(c.body).Method(c.method).AdminLogin("admin", {"82"});
    // The "<br>" comes even when no rule has run, so a plain visit gives exactly "<br>".
    EXPECT_EQ(RunUpTo(h, kPage, kPostBlock), "<br>" + c.lines);
    EXPECT_EQ(Expos(h), before);
    EXPECT_FALSE(h.Redirected());
    EXPECT_TRUE(h.ErrorLog().empty());
  }
}

TEST_P(ExpoAddTest, StoresTheCleanedPostAndRedirects) {
  PageHarness h(GetParam());
  // The title is trimmed and then shown with entities; in the brief ";" becomes "；", "--" becomes
  // "—" and the apostrophe is doubled.
  FormFields form = With(With(CompleteForm("  秋季展 <A&B>  "), "brief", "a;b--c'd"), "sh", "0");
  // The end date is no date at all, yet it is stored as text: its rule only asks that something is
  // filled in.
  form = With(With(form, "holdCountry", "hk"), "endDate", "早于开始");
  h.Query("action=add").Form(Body(form)).AdminLogin("admin", {"82"});
  const auto outcome = h.Run(kPage);
  EXPECT_EQ(h.Location(), "expo.asp?pass=1");
  EXPECT_TRUE(outcome.aborted);
  EXPECT_EQ(outcome.blocks_run.back(), kPostBlock);
  // The newest row is found by its highest id, which relies on ids rising with each insert.
  const std::string last = "(select max(id) from expo)";
  EXPECT_EQ(h.Scalar("select title from expo where id=" + last).Text(), "秋季展 &lt;A&amp;B&gt;");
  EXPECT_EQ(h.Scalar("select brief from expo where id=" + last).Text(), "a；b—c''d");
  EXPECT_EQ(h.Scalar("select holdCountry from expo where id=" + last).Text(), "hk");
  EXPECT_EQ(h.Scalar("select endDate from expo where id=" + last).Text(), "早于开始");
  EXPECT_EQ(h.Scalar("select country1 from expo where id=" + last).Text(), "中国");
  EXPECT_EQ(vb::CLng(h.Scalar("select sh from expo where id=" + last)), 0);
  EXPECT_TRUE(h.Scalar("select gsid from expo where id=" + last).is_null());
  // Holds only under a fixed clock; month and day carry no leading zero.
  EXPECT_EQ(h.Scalar("select dateandtime from expo where id=" + last).Text(), "2008-7-5 10:30:00");
  EXPECT_TRUE(h.ErrorLog().empty());
}

// A rejected post gets its values back; an apostrophe shows once, so posting the form again
// stores what the first post would have stored.
TEST_P(ExpoAddTest, WriteBackOfARejectedPostStoresTheSameWhenPostedAgain) {
  PageHarness h(GetParam());
  // The missing phone gets the post rejected, and TW moves the selected option away from the
  // form's usual CN.
  const FormFields first = With(With(CompleteForm("Li's Expo"), "phone", ""), "holdCountry", "TW");
  h.Query("action=add").Form(Body(With(first, "zip", "<1;2>"))).AdminLogin("admin", {"82"});
  EXPECT_EQ(RunUpTo(h, kPage, kPostBlock), "<br><li>没有填写固定电话</li>");
  EXPECT_EQ(RunNext(h, 10), "Li's Expo");
  // One block for each option of holdCountry; only the one for TW, block 14, writes "selected".
  for (int b = 11; b <= 15; ++b) EXPECT_EQ(RunNext(h, b), b == 14 ? "selected" : "") << b;
  std::string shown_zip;
  // The blocks are run in turn, so all of them are stepped through although only the zip's text is
  // kept.
  for (int b = 16; b <= 39; ++b) {
    const std::string text = RunNext(h, b);
    if (b == 34) shown_zip = text;
  }
  // The posted semicolon turns full-width while those of the entities stay plain.
  EXPECT_EQ(shown_zip, "&lt;1；2&gt;");

  PageHarness again(GetParam());
  // Posts the title as block 10 showed it. Had it been shown with two apostrophes, cleaning would
  // double them again and store four.
  again.Query("action=add")
      .Form(Body(With(With(first, "phone", "1"), "title", "Li's Expo")))
      .AdminLogin("admin", {"82"});
  again.Run(kPage);
  EXPECT_EQ(again.Location(), "expo.asp?pass=1");
  EXPECT_EQ(again.Scalar("select title from expo where id=(select max(id) from expo)").Text(), "Li''s Expo");
}

TEST_P(ExpoAddTest, NeedsCode82) {
  PageHarness h(GetParam());
  const int64_t before = Expos(h);
  // The form would be stored under code 82, so the unchanged count shows that the refusal comes
  // before the insert.
  h.Query("action=add").Form(Body(CompleteForm("新展会"))).AdminLogin("admin", {"81"});
  h.Run(kPage);
  EXPECT_EQ(h.Location(), "../err.asp");
  EXPECT_EQ(Expos(h), before);
}

INSTANTIATE_TEST_SUITE_P(Db, ExpoAddTest, ado::testing::AllEngines(), ado::testing::EngineName);

}  // namespace
}  // namespace qv::pages
