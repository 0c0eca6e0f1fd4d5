// Tests of the product save page save_product.asp (Class527): the stored row, the paid-member
// test on Session "flag", the duplicate test on name and model per member, the company-name
// lookup, category ids and picture names, and the second prologue that lets a post refused by
// the request guard through, on both engines.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/ado/ado.h"
#include "tests/member/member_test_support.h"

namespace qv::pages::member::testing {
namespace {

constexpr std::string_view kProductPage = "Quelvarin.Class527";

FormFields BaseProduct() {
  return {{"bigclassid", "b1"},
          {"smallclassid", "s1"},
          {"cpmc", "低功耗单片机"},
          {"cpgg", "HT-16"},
          {"cpcd", "广东深圳"},
          {"cpjp", "HT"},
          {"Jysm", "片"},
          {"p_z_Z_RootCategory", "2"},
          {"p_z_Z_CategoryId1", "21,211"},
          {"p_z_Z_Keywords", "芯片"},
          {"p_z_Z_Details", "<p>十六位 & 低功耗</p>"},
          {"more_info", "样品免费"},
          {"cpsb", "华通"},
          {"Quantity", "1000片"},
          {"Packaging", "防静电盒"},
          {"Cpjg", "批量优惠"},
          {"Cpbh", "3.5"},
          {"FeedbackFlag", "on"},
          {"picture", ""},
          {"picture_summ", "s_211.gif"}};
}

class ProductSaveTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override { QV_REQUIRE_ENGINE(GetParam()); }

  // Posts `fields` as `user`, with Session "flag" as the login set it unless `flag` is given.
  frame::testing::RunOutcome Post(PageHarness& h, const FormFields& fields, std::string_view user = "vipdemo",
                                  std::optional<Variant> flag = std::nullopt) {
    AsMember(h, user);
    if (flag) h.SessionValue("flag", *flag);
    h.Form(FormBody(fields));
    return h.Run(kProductPage);
  }
  static int64_t Products(PageHarness& h) { return Count(h, "select count(*) from productshow"); }
  static Variant Newest(PageHarness& h, std::string_view column) {
    return h.Scalar("select " + std::string(column) +
                    " from productshow where id=(select max(id) from productshow)");
  }
};

TEST_P(ProductSaveTest, StoresTheProductWithEveryColumn) {
  PageHarness h(GetParam());
  const int64_t before = Products(h);
  AsMember(h, "vipdemo");
  h.Form(FormBody(BaseProduct()));
  h.Create(kProductPage);
  for (int n = 1; n <= 12; ++n) h.RunBlock(n);
  EXPECT_TRUE(h.FieldValue("rs").is_nothing());
  EXPECT_EQ(h.FieldValue("conn").As<ado::Connection>()->State(), ado::adStateOpen);
  EXPECT_EQ(h.FieldValue("qymc").Text(), "深圳华通电子有限公司");
  EXPECT_EQ(h.FieldValue("user").Text(), "vipdemo");
  EXPECT_EQ(h.FieldValue("more_info").Text(), "样品免费");
  h.RunBlocks(13);
  EXPECT_TRUE(h.ErrorLog().empty()) << h.ErrorLogTexts()[0];
  ASSERT_EQ(Products(h), before + 1);

  const std::vector<std::pair<std::string, Variant>> expected = {
      {"cpmc", Variant("低功耗单片机")},
      {"cpgg", Variant("HT-16")},
      {"cpcd", Variant("广东深圳")},
      {"cpjp", Variant("HT")},
      {"cpsb", Variant("华通")},
      {"Quantity", Variant("1000片")},
      {"Packaging", Variant("防静电盒")},
      {"Cpjg", Variant("批量优惠")},
      {"Cpbh", Variant("3.5")},
      {"Jysm", Variant("片")},
      {"xxsm", Variant("<p>十六位 & 低功耗</p>")},
      {"keywords", Variant("芯片")},
      {"picture", Variant("nopicture.gif")},
      {"picture_summ", Variant("s_211.gif")},
      {"Sortid", Variant(2)},
      {"typeid", Variant(21)},
      {"typeid_2", Variant(211)},
      {"bigclassid", Variant("b1")},
      {"smallclassid", Variant("s1")},
      {"FeedbackFlag", Variant(1)},
      {"gsid", MemberId(h, "vipdemo")},
      {"flag", Variant(1)},
      {"zsbz", Variant("")},
      {"html_pass", Variant(0)},
  };
  for (const auto& [column, value] : expected) {
    EXPECT_TRUE(vb::Equals(Newest(h, column), value)) << column << " = '" << Newest(h, column).Text() << "'";
  }
  EXPECT_EQ(Newest(h, "idate").Text(), "2008-7-5");  // today's date, without the time
  // The menu still runs on the page's connection after the save.
  EXPECT_NE(h.Body().find("member/modify/modify_pass.asp"), std::string::npos);
}

TEST_P(ProductSaveTest, OnlyASessionFlagOfOneSaves) {
  struct Case {
    std::optional<Variant> flag;  // nullopt: no flag in the session
    bool saved;
  };
  const Case cases[] = {{Variant("1"), true}, {Variant(1), true},    {Variant("0"), false},
                        {Variant(""), false}, {std::nullopt, false}, {Variant("yes"), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flag ? "'" + c.flag->Text() + "'" : "none");
    PageHarness h(GetParam());
    const int64_t before = Products(h);
    AsMember(h, "demo");  // an ordinary member whose session says otherwise
    if (c.flag) {
      h.SessionValue("flag", *c.flag);
    } else {
      h.SessionValue("flag", Variant());
    }
    h.Form(FormBody(BaseProduct()));
    const auto outcome = h.Run(kProductPage);
    EXPECT_EQ(Products(h), before + (c.saved ? 1 : 0));
    if (!c.saved) {
      EXPECT_TRUE(outcome.aborted);
      EXPECT_EQ(h.Location(), "../../login/login1.asp");
    }
  }
}

TEST_P(ProductSaveTest, PostFromAnotherSiteIsRefusedFirst) {
  PageHarness h(GetParam());
  const int64_t before = Products(h);
  AsMember(h, "demo");
  h.ServerVariable("HTTP_REFERER", "https://evil.example.com/form.html");
  h.Form(FormBody(BaseProduct()));
  h.Run(kProductPage);
  EXPECT_EQ(h.Location(), "../../login/chklogin.asp?login=4");
  EXPECT_EQ(Products(h), before);
}

TEST_P(ProductSaveTest, SameNameAndModelOfTheSameMemberIsADuplicate) {
  const std::string alert =
      "<SCRIPT language=JavaScript>alert('对不起，您已经提交过此产品！');javascript:history.go(-1)</SCRIPT>";
  struct Case {
    const char* what;
    std::string second_user;
    std::string second_model;
    bool refused;
  };
  const Case cases[] = {{"same member, name and model", "vipdemo", "HT-16", true},
                        {"another model", "vipdemo", "HT-32", false},
                        {"another member", "demo", "HT-16", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PageHarness h(GetParam());
    Post(h, With(BaseProduct(), "cpmc", "O'Brien <b>芯片</b>"));  // stored cleaned
    ASSERT_EQ(Newest(h, "cpmc").Text(), "O''Brien &lt;b&gt;芯片&lt;/b&gt;");
    PageHarness second(frame::testing::HarnessOptions{.engine = GetParam(), .build_schema = false});
    second.ApplicationValue("connstr", Variant(h.ConnStr()));
    second.SessionValue("id", MemberId(h, c.second_user));
    second.SessionValue("flag", Variant("1"));
    second.ServerVariable("HTTP_REFERER", "http://localhost/member/form.asp");
    second.Form(FormBody(With(With(BaseProduct(), "cpmc", "O'Brien <b>芯片</b>"), "cpgg", c.second_model)));
    const int64_t before = Products(h);
    const auto outcome = second.Run(kProductPage);
    EXPECT_EQ(Products(h), before + (c.refused ? 0 : 1));
    EXPECT_EQ(outcome.aborted, c.refused);
    if (c.refused) {
      ASSERT_GE(second.Body().size(), alert.size());
      EXPECT_EQ(second.Body().substr(second.Body().size() - alert.size()), alert);
    }
  }
}

TEST_P(ProductSaveTest, MemberWithoutACompanyRowCannotSave) {
  PageHarness h(GetParam());
  SetSetting(h, "citycpkey", Variant(0));  // a stored product would show the review note
  h.Exec("delete from corporation where id=?", {MemberId(h, "vipdemo")});
  const int64_t before = Products(h);
  const auto outcome = Post(h, BaseProduct());
  EXPECT_FALSE(outcome.aborted);
  EXPECT_EQ(Products(h), before);
  EXPECT_EQ(h.ErrorLogTexts().size(), 1u);
  EXPECT_EQ(LogLinesOf(h, "Velmarto12").size(), 1u);
  EXPECT_EQ(h.Body().find("2小时内"), std::string::npos);
  EXPECT_NE(h.Body().find("member/modify/modify_pass.asp"), std::string::npos);  // the menu runs
}

TEST_P(ProductSaveTest, CategoryAndPictureChecks) {
  {
    PageHarness h(GetParam());  // a path that ends at the second level
    Post(h, With(BaseProduct(), "p_z_Z_CategoryId1", "22,0"));
    EXPECT_TRUE(vb::Equals(Newest(h, "typeid"), Variant(22)));
    EXPECT_TRUE(vb::Equals(Newest(h, "typeid_2"), Variant(0)));
  }
  for (const std::string value : {"22", ""}) {
    PageHarness h(GetParam());  // fewer than two parts: the error path
    const int64_t before = Products(h);
    Post(h, With(BaseProduct(), "p_z_Z_CategoryId1", value));
    EXPECT_EQ(Products(h), before) << value;
    EXPECT_EQ(
        LogLinesOf(h, "Velmarto12"),
        (std::vector<std::string>{"\\member\\productshow\\save_product.asp, Velmarto12: Subscript out of range"}));
  }
  for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
           {"p_z_Z_CategoryId1", "21,2x"}, {"p_z_Z_RootCategory", "2.0"}, {"p_z_Z_RootCategory", "0x10"}}) {
    PageHarness h(GetParam());  // not whole numbers: refused like a malformed parameter
    const int64_t before = Products(h);
    Post(h, With(BaseProduct(), key, value));
    EXPECT_EQ(h.Location(), "/login/chklogin.asp?login=4") << key << "=" << value;
    EXPECT_EQ(Products(h), before);
  }
  {
    PageHarness h(GetParam());
    Post(h, With(With(BaseProduct(), "picture", "../../index.asp"), "picture_summ", "x y.gif"));
    EXPECT_EQ(Newest(h, "picture").Text(), "nopicture.gif");
    EXPECT_EQ(Newest(h, "picture_summ").Text(), "nopicture.gif");
  }
}

TEST_P(ProductSaveTest, GuardRefusalIsSavedUnderTheMessageByTheSecondPrologue) {
  PageHarness h(GetParam());
  const int64_t before = Products(h);
  Post(h, With(BaseProduct(), "more_info", "select the colour"));
  EXPECT_EQ(h.Body().rfind("请勿输入非法字符！", 0), 0u);
  EXPECT_EQ(Products(h), before + 1);
  EXPECT_TRUE(h.ErrorLog().empty());
}

TEST_P(ProductSaveTest, ReviewStateFromCitycpkey) {
  for (int key : {0, 1}) {
    PageHarness h(GetParam());
    SetSetting(h, "citycpkey", Variant(key));
    Post(h, Without(BaseProduct(), "FeedbackFlag"));
    EXPECT_TRUE(vb::Equals(Newest(h, "flag"), Variant(key)));
    EXPECT_TRUE(vb::Equals(Newest(h, "FeedbackFlag"), Variant(0)));
    EXPECT_EQ(h.Body().find("2小时内") != std::string::npos, key == 0);
  }
}

TEST_P(ProductSaveTest, AttackPatternInTheAddressStoresNothing) {
  // The prologue that finds the pattern logs it and redirects, and no later block runs; on this
  // page a request that the guard of the first prologue refused meets the pattern in the second.
  struct Case {
    std::string query;
    int last_block;
  };
  const Case cases[] = {
      {"cpsb=" + web::UrlEncode("a or b"), 1},       // " or ": an address pattern, not a guard word
      {"cpsb=" + web::UrlEncode("select or b"), 7},  // guard refusal first, pattern in Velmarto7
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    PageHarness h(GetParam());
    const int64_t before = Products(h);
    const int64_t logged = Count(h, "select count(*) from Qv_web_errlog");
    h.Query(c.query);
    const auto outcome = Post(h, BaseProduct());
    EXPECT_EQ(outcome.blocks_run.back(), c.last_block);
    EXPECT_EQ(h.Location(), "/Error.html");
    EXPECT_EQ(Products(h), before);
    EXPECT_EQ(Count(h, "select count(*) from Qv_web_errlog"), logged + 1);
  }
}

// A link or a picture that carries the whole form (a GET) stores nothing, and the page shows as
// it does without the values.
TEST_P(ProductSaveTest, AGetCarryingTheFormStoresNothing) {
  ExpectAGetCarryingTheFormStoresNothing(GetParam(), kProductPage, "vipdemo", BaseProduct(),
                                         "select count(*) from productshow");
}

INSTANTIATE_TEST_SUITE_P(Db, ProductSaveTest, ado::testing::AllEngines(),
                         [](const auto& info) { return ado::testing::EngineName(info); });

}  // namespace
}  // namespace qv::pages::member::testing
