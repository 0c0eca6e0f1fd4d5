// Tests of the exhibition save page save_post.asp (Class504): the stored row, the paid-member
// test, the fourteen checks in their order with their alerts, the title test over the whole
// table, and the refusal of the request guard, on both engines.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/ado/ado.h"
#include "tests/member/member_test_support.h"

namespace qv::pages::member::testing {
namespace {

// Runs the exhibition save from a posted form and judges it by what it leaves behind: the row
// count of expo, the newest row, the end of the body, the redirect and the error log. The tests
// start from the complete form of BaseExpo or cut it down, and mostly go through Post, which fills
// the session, sets the form and runs the page in one step. Settings and query values therefore
// have to be in place before Post is called.
constexpr std::string_view kExpoPage = "Quelvarin.Class504";

// A form that passes the checks. Its keys double as column names of expo, since the first test
// reads each value back under the same name. The values must also survive storing unchanged, so
// text that the page cleans, such as an ampersand, does not belong here.
FormFields BaseExpo() {
  return {{"title", "2009上海国际机床展览会"},
          {"holdCountry", "CN"},
          {"beginDate", "2009-5-12"},
          {"endDate", "2009-5-15"},
          {"expireDate", "2009-4-30"},
          {"place", "上海新国际博览中心"},
          {"authorize", "商务部"},
          {"frontFor", "中国机床工具工业协会"},
          {"undertake", "展览公司"},
          {"aidance", "机床商会"},
          {"brief", "亚洲重要的机床展会。"},
          {"product", "数控机床、刀具"},
          {"charge", "标准展位9800元"},
          {"activity", "技术论坛"},
          {"linkman", "王强"},
          {"company", "展览服务公司"},
          {"country1", "中国"},
          {"province", "上海"},
          {"city", "浦东新区"},
          {"address", "龙阳路2345号"},
          {"zip", "201204"},
          {"phone", "021-28906666"},
          {"fax", "021-28906667"},
          {"mobile", "13900000000"},
          {"email", "expo@example.com"},
          {"homepage", "http://expo.example.com"}};
}

std::string Alert(std::string_view text) {
  return "<SCRIPT language=JavaScript>alert('" + std::string(text) + "');javascript:history.go(-1)</SCRIPT>";
}

class ExpoSaveTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override { QV_REQUIRE_ENGINE(GetParam()); }

  // AsMember overwrites the session's id, flag and user and the referer, so a test that needs
  // other values there has to set up the harness by hand instead of calling this.
  frame::testing::RunOutcome Post(PageHarness& h, const FormFields& fields, std::string_view user = "vipdemo") {
    AsMember(h, user);
    h.Form(FormBody(fields));
    return h.Run(kExpoPage);
  }
  static int64_t Expos(PageHarness& h) { return Count(h, "select count(*) from expo"); }
  // Takes the row with the highest id, which is the one just saved only if a row was really added;
  // compare the count first. The column name is pasted into the SQL, so pass plain column names.
  static Variant Newest(PageHarness& h, std::string_view column) {
    return h.Scalar("select " + std::string(column) + " from expo where id=(select max(id) from expo)");
  }
  // The body ends with `tail`.
  static bool EndsWith(const std::string& body, const std::string& tail) {
    // The size test has to come first: for a body shorter than the tail the subtraction would wrap
    // around and compare would throw.
    return body.size() >= tail.size() && body.compare(body.size() - tail.size(), tail.size(), tail) == 0;
  }
};

TEST_P(ExpoSaveTest, StoresTheExhibitionWithItsReviewState) {
  // The switch value lands in the column sh. With 0 the row gets sh 0 and the page shows the
  // two-hour notice; with 1 it gets sh 1 and no notice.
  for (int key : {0, 1}) {
    SCOPED_TRACE(key);
    PageHarness h(GetParam());
    SetSetting(h, "cityexpokey", Variant(key));
    const int64_t before = Expos(h);
    const auto outcome = Post(h, BaseExpo());
    EXPECT_FALSE(outcome.aborted);
    EXPECT_EQ(outcome.blocks_run.back(), 22);
    EXPECT_TRUE(h.ErrorLog().empty()) << h.ErrorLogTexts()[0];
    // Stops the test here on failure, because Newest would otherwise read an older row and report
    // misleading differences.
    ASSERT_EQ(Expos(h), before + 1);
    for (const auto& [column, value] : BaseExpo()) {
      EXPECT_EQ(Newest(h, column).Text(), value) << column;
    }
    EXPECT_TRUE(vb::Equals(Newest(h, "sh"), Variant(key)));
    EXPECT_TRUE(vb::Equals(Newest(h, "gsid"), MemberId(h, "vipdemo")));
    // An exact second can be expected only because the page's time is fixed under test. Month and
    // day carry no leading zero.
    EXPECT_EQ(Newest(h, "dateandtime").Text(), "2008-7-5 10:30:00");
    EXPECT_TRUE(vb::Equals(Newest(h, "html_pass"), Variant(0)));
    EXPECT_TRUE(vb::Equals(Newest(h, "tj"), Variant(0)));
    // The new row stays in rs; the panel follows the switch.
    EXPECT_EQ(h.FieldValue("rs").As<ado::Recordset>()->State(), ado::adStateOpen);
    EXPECT_EQ(h.Body().find("2小时内") != std::string::npos, key == 0);
  }
}

TEST_P(ExpoSaveTest, RequiredFieldsAreCheckedInOrder) {
  struct Case {
    std::string field;
    std::string value;  // what the form sends for it
    std::string alert;
  };
  // One field is spoiled per row and the rest stay valid, so the alert can only come from that
  // field. Province and city share one alert.
  const Case cases[] = {
      {"title", "", "没有填写展会名称"},
      {"title", "   ", "没有填写展会名称"},  // blanks only are empty
      {"holdCountry", "", "没有填写举办国家"},
      {"beginDate", "", "没有填写参展开始日期"},
      {"endDate", "", "没有填写参展结束日期"},
      {"expireDate", "", "没有填写报名截止日期"},
      {"place", " ", "参展地(展馆)"},
      {"frontFor", "", "没有填写主办单位"},
      {"brief", "", "没有填写展会简介"},
      {"product", "", "没有填写参展范围"},
      {"linkman", "", "没有填写联系人"},
      {"province", "", "国家如果选择了中国，必须选择地级市和市、县"},
      {"city", "", "国家如果选择了中国，必须选择地级市和市、县"},
      {"address", "", "没有填写联系地址"},
      {"phone", "", "没有填写固定电话"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field + "='" + c.value + "'");
    PageHarness h(GetParam());
    const int64_t before = Expos(h);
    const auto outcome = Post(h, With(BaseExpo(), c.field, c.value));
    EXPECT_TRUE(outcome.aborted);
    // Block 9 is the save; its abort keeps the later blocks from running.
    EXPECT_EQ(outcome.blocks_run.back(), 9);
    EXPECT_TRUE(EndsWith(h.Body(), Alert(c.alert))) << h.Body();
    EXPECT_EQ(Expos(h), before);
  }
  {
    PageHarness h(GetParam());  // several fields missing: only the first in the order is told
    // The missing fields are phone, place and holdCountry, and holdCountry is checked before the
    // other two. A key absent from the form counts as empty.
    Post(h, Without(Without(Without(BaseExpo(), "phone"), "place"), "holdCountry"));
    EXPECT_TRUE(EndsWith(h.Body(), Alert("没有填写举办国家")));
    EXPECT_EQ(h.Body().find("参展地"), std::string::npos);
  }
}

TEST_P(ExpoSaveTest, ProvinceAndCityAreRequiredForChinaOnly) {
  {
    PageHarness h(GetParam());  // blanks around the country do not matter
    Post(h, With(With(BaseExpo(), "country1", " 中国 "), "city", ""));
    EXPECT_TRUE(EndsWith(h.Body(), Alert("国家如果选择了中国，必须选择地级市和市、县")));
  }
  // An empty country passes as well: only 中国 makes province and city required.
  for (const std::string country : {"美国", ""}) {
    PageHarness h(GetParam());
    const int64_t before = Expos(h);
    FormFields f = Without(Without(With(BaseExpo(), "country1", country), "province"), "city");
    for (const char* optional : {"authorize", "undertake", "aidance", "charge", "activity", "company", "zip",
                                 "fax", "mobile", "email", "homepage"}) {
      f = Without(f, optional);
    }
    Post(h, f);
    ASSERT_EQ(Expos(h), before + 1) << country;
    EXPECT_EQ(Newest(h, "province").Text(), "");
    EXPECT_EQ(Newest(h, "homepage").Text(), "");  // missing optional fields are stored empty
    EXPECT_FALSE(Newest(h, "homepage").is_null());
  }
}

TEST_P(ExpoSaveTest, TitleOfAnyExhibitionIsTaken) {
  const std::string taken = Alert("此展会名称已经存在，请重新设置");
  {
    PageHarness h(GetParam());  // an administrator's exhibition, with other fields empty too
    const int64_t before = Expos(h);
    // Only the title is posted, yet the alert is about the taken title and not about the missing
    // country, so the lookup runs before the other required fields are tested. The blanks around
    // the title are trimmed before it.
    Post(h, {{"title", " 2008中国国际农业机械展览会 "}});
    EXPECT_TRUE(EndsWith(h.Body(), taken));
    EXPECT_EQ(Expos(h), before);
  }
  {
    PageHarness h(GetParam());  // cleaned titles: stored cleaned, and found again as such (an
                                // apostrophe would meet the request guard)
    Post(h, With(BaseExpo(), "title", "  Neil & Sons <2009>  "));
    EXPECT_EQ(Newest(h, "title").Text(), "Neil &amp; Sons &lt;2009&gt;");
    // A second browser on the first harness's database: it builds no schema and takes over the
    // connection string, so h has to stay alive while it runs.
    PageHarness second(frame::testing::HarnessOptions{.engine = GetParam(), .build_schema = false});
    second.ApplicationValue("connstr", Variant(h.ConnStr()));
    second.SessionValue("id", MemberId(h, "demo"));  // another member
    // Set by hand, so the run does not depend on the flag stored in demo's row.
    second.SessionValue("flag", Variant(1));
    second.ServerVariable("HTTP_REFERER", "http://localhost/member/myexpo/add_post.asp");
    // Posted raw, while the table holds "Neil &amp; Sons &lt;2009&gt;". The match is found only if
    // the page cleans the title before looking it up.
    second.Form(FormBody(With(BaseExpo(), "title", "Neil & Sons <2009>")));
    const int64_t before = Expos(h);
    second.Run(kExpoPage);
    EXPECT_TRUE(EndsWith(second.Body(), taken));
    EXPECT_EQ(Expos(h), before);
  }
}

TEST_P(ExpoSaveTest, RefusalsBeforeTheChecks) {
  struct Case {
    const char* what;
    // nullopt leaves the session key unset, which is a different case from a flag set to empty
    // text.
    std::optional<Variant> flag;
    bool foreign;
    std::string location;
  };
  // In the first row both refusals apply, the foreign referer and flag 0. The login=4 address
  // shows that the referer is tested first.
  const Case cases[] = {
      {"another site, even for an ordinary member", Variant(0), true, "../../login/chklogin.asp?login=4"},
      {"flag 0", Variant(0), false, "../../login/login1.asp"},
      {"empty flag", Variant(""), false, "../../login/login1.asp"},
      {"no flag", std::nullopt, false, "../../login/login1.asp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PageHarness h(GetParam());
    const int64_t before = Expos(h);
    h.SessionValue("id", MemberId(h, "demo"));
    if (c.flag) h.SessionValue("flag", *c.flag);
    h.ServerVariable("HTTP_REFERER",
                     c.foreign ? "http://example.com/" : "http://localhost/member/myexpo/add_post.asp");
    h.Form(FormBody(BaseExpo()));
    const auto outcome = h.Run(kExpoPage);
    EXPECT_TRUE(outcome.aborted);
    EXPECT_EQ(h.Location(), c.location);
    EXPECT_EQ(Expos(h), before);
  }
}

TEST_P(ExpoSaveTest, FieldsComeFromTheFormOnly) {
  PageHarness h(GetParam());
  // The title is present in the query string and absent from the form. A lookup that fell back to
  // the query would find it and give no alert.
  h.Query("title=" + web::UrlEncode("来自地址栏"));
  Post(h, Without(BaseExpo(), "title"));
  EXPECT_TRUE(EndsWith(h.Body(), Alert("没有填写展会名称")));
}

TEST_P(ExpoSaveTest, GuardRefusalStoresNothingAndShowsNoNotice) {
  PageHarness h(GetParam());
  // With 0 a stored exhibition shows the two-hour notice, so its absence below tells something;
  // with 1 it would be missing anyway.
  SetSetting(h, "cityexpokey", Variant(0));
  const int64_t before = Expos(h);
  const auto outcome = Post(h, With(BaseExpo(), "brief", "展会简介(第十届)"));
  // The guard's refusal does not abort the run. The page goes on, and the save block leaves one
  // line in the log instead of a row.
  EXPECT_FALSE(outcome.aborted);
  // rfind from position 0 tests that the body starts with the guard's message.
  EXPECT_EQ(h.Body().rfind("请勿输入非法字符！", 0), 0u);
  EXPECT_EQ(Expos(h), before);
  EXPECT_EQ(h.Body().find("2小时内"), std::string::npos);
  EXPECT_EQ(LogLinesOf(h, "Velmarto9").size(), 1u);
}

// A link or a picture that carries the whole form (a GET) stores nothing, and the page shows as
// it does without the values.
TEST_P(ExpoSaveTest, AGetCarryingTheFormStoresNothing) {
  // The helper runs the page twice, once with the form in the query and once without, and expects
  // the same body and redirect from both.
  ExpectAGetCarryingTheFormStoresNothing(GetParam(), kExpoPage, "vipdemo", BaseExpo(),
                                         "select count(*) from expo");
}

// Runs each test of the suite once per engine and puts the engine's name into the test name, so a
// failure tells which one it was.
INSTANTIATE_TEST_SUITE_P(Db, ExpoSaveTest, ado::testing::AllEngines(),
                         [](const auto& info) { return ado::testing::EngineName(info); });

}  // namespace
}  // namespace qv::pages::member::testing
