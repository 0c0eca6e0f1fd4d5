// Tests of the two trade-offer save pages, save_info.asp (Class542) and save_info1.asp
// (Class543): the stored row, the twins' three differences, the refusals and their targets, the
// duplicate test per member, and the checks of category ids and picture names, on both engines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ado/ado.h"
#include "tests/member/member_test_support.h"

namespace qv::pages::member::testing {
namespace {

// Both names are string views, so comparing a case's page with kOrdinary compares the text, not an
// address.
constexpr std::string_view kOrdinary = "Quelvarin.Class542";
constexpr std::string_view kFlagged = "Quelvarin.Class543";

// A complete sell offer as the offer form posts it.
FormFields BaseOffer() {
  // The tests rely on these values. InfoType mm makes the root category 1 the stored top level,
  // "11,111" splits into typeid 11 and typeid_2 111, the empty picture names lead to
  // nopicture.gif, and no urgent key is posted, so the period stays 30. Change a value here and
  // the expected columns below must follow.
  return {{"InfoType", "mm"},
          {"p_z_Z_Type", "卖"},
          {"p_z_Z_Subject", "供应不锈钢管"},
          {"p_z_Z_RootCategory", "1"},
          {"p_z_Z_CategoryId1", "11,111"},
          {"p_z_Z_Keywords", "钢管,不锈钢"},
          {"p_z_Z_Details", "<p>规格齐全，现货供应。</p>"},
          {"p_z_Z_OfferExpire", "30"},
          {"more_info", "详见附件"},
          {"Specifications", "DN50"},
          {"Quantity", "10吨"},
          {"p_z_Z_TmpPictureName", ""},
          {"picture_summ", ""},
          {"Packaging", "捆装"},
          {"PriceTerms", "面议"},
          {"FeedbackFlag", "1"}};
}

// Each test runs once for every engine in the instantiation at the end, and every harness has to
// be given GetParam(), or the test would not use the engine it is named after.
class OfferSaveTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override { QV_REQUIRE_ENGINE(GetParam()); }

  // Posts `fields` as `user` to `page` and runs every block.
  frame::testing::RunOutcome Post(PageHarness& h, std::string_view page, const FormFields& fields,
                                  std::string_view user = "demo") {
    // Session and form must be in place before Run, which goes through the page's blocks in one
    // call. Settings and the referrer likewise have to be set before a test calls Post.
    AsMember(h, user);
    h.Form(FormBody(fields));
    return h.Run(page);
  }
  static int64_t Offers(PageHarness& h) { return Count(h, "select count(*) from info"); }
  // A column of the newest offer.
  static Variant Newest(PageHarness& h, std::string_view column) {
    // The column name is joined into the statement, so pass only fixed names. The newest row is
    // the one with the highest info_id: after a refused save this would silently return an older
    // offer, so such tests compare counts instead.
    return h.Scalar("select " + std::string(column) + " from info where info_id=(select max(info_id) from info)");
  }
};

// Runs the page in two stages, blocks 1 to 10 one at a time and then the rest, so that the state
// right after the save can be examined before the later blocks use it.
TEST_P(OfferSaveTest, StoresTheOfferWithEveryColumn) {
  for (std::string_view page : {kOrdinary, kFlagged}) {
    SCOPED_TRACE(page);
    PageHarness h(GetParam());
    const int64_t before = Offers(h);
    AsMember(h, "vipdemo");
    h.Form(FormBody(BaseOffer()));
    h.Create(page);
    for (int n = 1; n <= 10; ++n) ASSERT_TRUE(h.RunBlock(n)) << n;
    // After the save: the record set is gone, the connection still open for the later blocks.
    EXPECT_TRUE(h.FieldValue("rs").is_nothing());
    EXPECT_EQ(h.FieldValue("conn").As<ado::Connection>()->State(), ado::adStateOpen);
    const auto outcome = h.RunBlocks(11);
    EXPECT_FALSE(outcome.aborted);
    // The pages differ in length: the last block is 27 on the ordinary page and 26 on the flagged
    // members' page. Reaching it shows that no later block ended the run.
    EXPECT_EQ(outcome.blocks_run.back(), page == kOrdinary ? 27 : 26);
    // The message is evaluated only when the expectation fails, that is when the log has at least
    // one entry, so index 0 exists.
    EXPECT_TRUE(h.ErrorLog().empty()) << h.ErrorLogTexts()[0];
    // An assertion, because without a new row the column checks below would read some older offer.
    ASSERT_EQ(Offers(h), before + 1);

    // Several values are not posted but filled in by the save: nopicture.gif for the empty picture
    // names, 0 for jinji without an urgent key, empty text for picsample_0 and draw2, and the
    // member id from the session.
    const std::vector<std::pair<std::string, Variant>> expected = {
        {"type", Variant("卖")},
        {"showname", Variant("供应不锈钢管")},
        {"sortid", Variant(1)},
        {"typeid", Variant(11)},
        {"typeid_2", Variant(111)},
        {"keywords", Variant("钢管,不锈钢")},
        {"content", Variant("<p>规格齐全，现货供应。</p>")},
        {"period", Variant("30")},
        {"picture", Variant("nopicture.gif")},
        {"picture_summ", Variant("nopicture.gif")},
        {"Specifications", Variant("DN50")},
        {"jinji", Variant(0)},
        {"Quantity", Variant("10吨")},
        {"Packaging", Variant("捆装")},
        {"PriceTerms", Variant("面议")},
        {"FeedbackFlag", Variant(1)},
        {"picsample_0", Variant("")},
        {"draw2", Variant("")},
        {"gsid", MemberId(h, "vipdemo")},
        {"flag", Variant(1)},
        {"html_pass", Variant(0)},
    };
    for (const auto& [column, value] : expected) {
      EXPECT_TRUE(vb::Equals(Newest(h, column), value)) << column << " = '" << Newest(h, column).Text() << "'";
    }
    // Null is tested with is_null, apart from the table of ordinary values above.
    EXPECT_TRUE(Newest(h, "TrustpassFlag").is_null());
    EXPECT_EQ(Newest(h, "dateandtime").Text(), "2008-7-5 10:30:00");  // the test clock
  }
}

TEST_P(OfferSaveTest, ReviewStateComesFromEachPagesSwitch) {
  struct Case {
    std::string_view page;
    int cityinfokey, cityVIPinfokey;
    int stored_flag;
  };
  // The two switches always hold opposite values, so a page that read the other page's switch
  // would store the wrong flag in every case.
  const Case cases[] = {{kOrdinary, 0, 1, 0}, {kOrdinary, 1, 0, 1}, {kFlagged, 1, 0, 0}, {kFlagged, 0, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.page) + " " + std::to_string(c.cityinfokey) + std::to_string(c.cityVIPinfokey));
    PageHarness h(GetParam());
    SetSetting(h, "cityinfokey", Variant(c.cityinfokey));
    SetSetting(h, "cityVIPinfokey", Variant(c.cityVIPinfokey));
    // Posts as vipdemo because the flagged members' page turns demo away, and both pages run
    // through this loop.
    Post(h, c.page, BaseOffer(), "vipdemo");
    EXPECT_TRUE(vb::Equals(Newest(h, "flag"), Variant(c.stored_flag)));
  }
}

// An urgent offer is stored with jinji 1 and a period of 3 instead of the posted 30. The column
// has the same name for both pages, but the form key is jinj on the ordinary page and jinji on the
// other.
TEST_P(OfferSaveTest, UrgentMarkUsesEachPagesKeyAndShortensThePeriod) {
  struct Case {
    std::string_view page;
    std::string key, value;
    bool urgent;
  };
  const Case cases[] = {
      {kOrdinary, "jinj", "1", true},    {kOrdinary, "jinj", " 1 ", true},  // trimmed by the cleaning
      {kOrdinary, "jinj", "yes", false}, {kOrdinary, "jinji", "1", false},  // the other page's key
      {kFlagged, "jinji", "1", true},    {kFlagged, "jinj", "1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.page) + " " + c.key + "='" + c.value + "'");
    PageHarness h(GetParam());
    Post(h, c.page, With(BaseOffer(), c.key, c.value), "vipdemo");
    EXPECT_TRUE(vb::Equals(Newest(h, "jinji"), Variant(c.urgent ? 1 : 0)));
    EXPECT_EQ(Newest(h, "period").Text(), c.urgent ? "3" : "30");
    EXPECT_EQ(h.FieldValue("period").Text(), "30");  // the field keeps the posted expiry
  }
}

TEST_P(OfferSaveTest, TopLevelComesFromInfoTypeUnlessItIsMm) {
  PageHarness h(GetParam());
  // The posted root category is still 1, so a stored 7 can only come from InfoType.
  Post(h, kOrdinary, With(BaseOffer(), "InfoType", "7"));
  EXPECT_TRUE(vb::Equals(Newest(h, "sortid"), Variant(7)));
  EXPECT_EQ(h.FieldValue("sortid").Text(), "1");  // the panel still gets the posted root
}

TEST_P(OfferSaveTest, CategoryPairIsSplitAtTheComma) {
  struct Case {
    std::string value;
    // The trailing underscore is needed because typeid is a C++ keyword.
    int typeid_, typeid_2;
  };
  // Only the first two parts count: "1,2,3" gives 1 and 2, and the 3 is dropped. Zero is accepted
  // as a second part, so "12,0" is stored as 12 and 0.
  for (const Case& c : {Case{"12,345", 12, 345}, Case{"1,2,3", 1, 2}, Case{"12,0", 12, 0}}) {
    PageHarness h(GetParam());
    Post(h, kOrdinary, With(BaseOffer(), "p_z_Z_CategoryId1", c.value));
    EXPECT_TRUE(vb::Equals(Newest(h, "typeid"), Variant(c.typeid_))) << c.value;
    EXPECT_TRUE(vb::Equals(Newest(h, "typeid_2"), Variant(c.typeid_2))) << c.value;
  }
}

TEST_P(OfferSaveTest, CategoryWithoutSecondPartStoresNothingAndLogsOnce) {
  // None of these has a second part after splitting at the comma; a semicolon does not separate,
  // so "1;2" stays in one piece. Reading the second element fails, which logs one line and skips
  // the save without ending the page.
  for (const std::string value : {"12", "", "1;2"}) {
    SCOPED_TRACE("'" + value + "'");
    PageHarness h(GetParam());
    SetSetting(h, "cityinfokey", Variant(0));  // a stored offer would show the review notice
    const int64_t before = Offers(h);
    const auto outcome = Post(h, kOrdinary, With(BaseOffer(), "p_z_Z_CategoryId1", value));
    EXPECT_FALSE(outcome.aborted);  // the page goes on with its later blocks
    EXPECT_EQ(Offers(h), before);
    EXPECT_EQ(
        LogLinesOf(h, "Velmarto10"),
        (std::vector<std::string>{"\\member\\tradeinfo\\save_info.asp, Velmarto10: Subscript out of range"}));
    // The review setting is 0, so a stored offer would show both texts. Their absence shows that
    // the panel and the one-working-day note stay silent when the save fails midway.
    EXPECT_EQ(h.Body().find("Zuv会员"), std::string::npos);
    EXPECT_EQ(h.Body().find("一个工作日内"), std::string::npos);
  }
}

TEST_P(OfferSaveTest, CategoryIdsThatAreNoWholeNumbersAreRefused) {
  // Unlike a missing second part, these values end the request with a redirect. "12," does have a
  // second part, but an empty one. "99999999999" is all digits yet exceeds the 32-bit limit of
  // 2147483647. "MM" is refused because only lowercase mm stands for the root category.
  const std::vector<std::pair<std::string, std::string>> crafted = {
      {"p_z_Z_CategoryId1", "12,abc"},
      {"p_z_Z_CategoryId1", "12,"},
      {"p_z_Z_CategoryId1", "../x,1"},
      {"p_z_Z_CategoryId1", "-1,2"},
      {"p_z_Z_CategoryId1", "1.5,2"},
      {"p_z_Z_RootCategory", "abc"},
      {"p_z_Z_RootCategory", ""},
      {"p_z_Z_RootCategory", "99999999999"},
      {"InfoType", "x"},
      {"InfoType", "MM"},
  };
  for (const auto& [key, value] : crafted) {
    SCOPED_TRACE(key + "='" + value + "'");
    PageHarness h(GetParam());
    const int64_t before = Offers(h);
    const auto outcome = Post(h, kOrdinary, With(BaseOffer(), key, value));
    EXPECT_TRUE(outcome.aborted);
    // This refusal uses a path from the site root, while the refusals in block 10 use a relative
    // one; the tests compare the exact text.
    EXPECT_EQ(h.Location(), "/login/chklogin.asp?login=4");
    EXPECT_EQ(Offers(h), before);
  }
}

TEST_P(OfferSaveTest, PictureNamesAreStoredOnlyWhenPlain) {
  {
    PageHarness h(GetParam());
    // Covers the characters a plain name may hold: letters, digits, an underscore, hyphens and a
    // single dot before the extension. Four different picture fields are filled, since each has
    // its own column.
    FormFields f = With(With(With(BaseOffer(), "p_z_Z_TmpPictureName", "p_2008-07.jpg"), "picture_summ", "s1.gif"),
                        "picsample_1", "sample.png");
    Post(h, kOrdinary, With(f, "draw", "d.jpg"));
    EXPECT_EQ(Newest(h, "picture").Text(), "p_2008-07.jpg");
    EXPECT_EQ(Newest(h, "picture_summ").Text(), "s1.gif");
    EXPECT_EQ(Newest(h, "picsample_1").Text(), "sample.png");
    EXPECT_EQ(Newest(h, "draw").Text(), "d.jpg");
  }
  // Each name breaks the plain form in some way: path separators of either kind, a blank, a
  // quotation mark, two dots in a row, or letters outside ASCII.
  for (const std::string bad : {"../index.asp", "..\\x.gif", "a/b.gif", "a b.gif", "x.gif onerror=alert(1)",
                                "x\"onload=y", "pic..gif", "名片.jpg"}) {
    SCOPED_TRACE(bad);
    PageHarness h(GetParam());
    FormFields f = With(With(BaseOffer(), "p_z_Z_TmpPictureName", bad), "picture_summ", bad);
    f = With(With(f, "picsample_0", bad), "draw1", bad);
    if (bad.find('(') != std::string::npos) continue;  // the request guard refuses brackets
    Post(h, kOrdinary, f);
    // A refused name does not refuse the offer. The two main pictures fall back to nopicture.gif,
    // while the sample and drawing columns become empty.
    EXPECT_EQ(Newest(h, "picture").Text(), "nopicture.gif");
    EXPECT_EQ(Newest(h, "picture_summ").Text(), "nopicture.gif");
    EXPECT_EQ(Newest(h, "picsample_0").Text(), "");
    EXPECT_EQ(Newest(h, "draw1").Text(), "");
    // The page field must hold the replacement too, not just the column, because later blocks work
    // with the field.
    EXPECT_EQ(h.FieldValue("picture").Text(), "nopicture.gif");
  }
}

TEST_P(OfferSaveTest, SameSubjectOfTheSameMemberIsADuplicate) {
  const std::string alert =
      "<SCRIPT language=JavaScript>alert('对不起，您已经提交过此信息！');javascript:history.go(-1)</SCRIPT>";
  struct Case {
    const char* what;
    std::string_view first_page, second_page;
    std::string first_type, second_type;
    std::string first_user, second_user;
    bool refused;
  };
  // The duplicate test looks at subject and member only. Changing sell to buy or using the other
  // page does not get round it, as both pages store into info, while another member may use the
  // same subject.
  const Case cases[] = {
      {"same kind", kOrdinary, kOrdinary, "卖", "卖", "vipdemo", "vipdemo", true},
      {"sell then buy", kOrdinary, kOrdinary, "卖", "买", "vipdemo", "vipdemo", true},
      {"through the other page", kFlagged, kOrdinary, "卖", "卖", "vipdemo", "vipdemo", true},
      {"another member", kOrdinary, kOrdinary, "卖", "卖", "vipdemo", "demo", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PageHarness h(GetParam());
    // With the switch at 0 the first offer is stored with flag 0, so the cases also show that an
    // unpublished offer counts as a duplicate.
    SetSetting(h, "cityinfokey", Variant(0));  // the first one still waits for review
    Post(h, c.first_page, With(BaseOffer(), "p_z_Z_Type", c.first_type), c.first_user);
    ASSERT_TRUE(h.ErrorLog().empty());
    // The second post: a new request, with its own page object, on the same database.
    PageHarness second(frame::testing::HarnessOptions{.engine = GetParam(), .build_schema = false});
    second.ApplicationValue("connstr", Variant(h.ConnStr()));
    // The login is set up by hand here, with id and flag looked up through the first harness. The
    // referrer has to be on localhost, or the page would refuse the post as coming from another
    // site.
    second.SessionValue("id", MemberId(h, c.second_user));
    second.SessionValue("flag", h.Scalar("select flag from Qv_User where [user]=?", {Variant(c.second_user)}));
    second.ServerVariable("HTTP_REFERER", "http://localhost/member/form.asp");
    second.Form(FormBody(With(BaseOffer(), "p_z_Z_Type", c.second_type)));
    const int64_t before = Offers(h);
    const auto outcome = second.Run(c.second_page);
    EXPECT_EQ(Offers(h), before + (c.refused ? 0 : 1));
    EXPECT_EQ(outcome.aborted, c.refused);
    if (c.refused) {
      EXPECT_TRUE(second.Ended());
      ASSERT_GE(second.Body().size(), alert.size());
      // Earlier blocks have already written part of the page, so the alert is compared with the
      // end of the body. The size assertion above keeps the subtraction from wrapping around.
      EXPECT_EQ(second.Body().substr(second.Body().size() - alert.size()), alert);
    }
  }
}

TEST_P(OfferSaveTest, DetailsAreRequiredAsPosted) {
  const std::string alert =
      "<SCRIPT language=JavaScript>alert('详细说明必须填写！');javascript:history.go(-1)</SCRIPT>";
  // A missing field and an empty one must be refused alike.
  for (const FormFields& f : {Without(BaseOffer(), "p_z_Z_Details"), With(BaseOffer(), "p_z_Z_Details", "")}) {
    PageHarness h(GetParam());
    const int64_t before = Offers(h);
    const auto outcome = Post(h, kOrdinary, f);
    EXPECT_TRUE(outcome.aborted);
    EXPECT_EQ(h.Body(), "全球商贸网" + alert);  // the site name of block 4, then the alert
    EXPECT_EQ(Offers(h), before);
  }
  PageHarness h(GetParam());  // blanks are details too, stored untouched
  Post(h, kOrdinary, With(BaseOffer(), "p_z_Z_Details", "   "));
  EXPECT_EQ(Newest(h, "content").Text(), "   ");
}

// Both refusals happen in block 10, which must therefore be the last block run, and each has its
// own redirect target.
TEST_P(OfferSaveTest, RefusalsBeforeTheSaveStoreNothing) {
  struct Case {
    const char* what;
    std::string_view page;
    std::string user;
    bool foreign;
    std::string location;
  };
  const Case cases[] = {
      {"post from another site", kOrdinary, "vipdemo", true, "../../login/chklogin.asp?login=4"},
      {"ordinary member on the flagged members' page", kFlagged, "demo", false, "../../login/login1.asp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PageHarness h(GetParam());
    const int64_t before = Offers(h);
    AsMember(h, c.user);
    // The foreign host begins with "localhost", so comparing only the start of the host name would
    // let it through. The line stands after AsMember so that nothing set there can replace this
    // referrer.
    if (c.foreign) h.ServerVariable("HTTP_REFERER", "http://localhost.example.com/member/form.asp");
    h.Form(FormBody(BaseOffer()));
    const auto outcome = h.Run(c.page);
    EXPECT_TRUE(outcome.aborted);
    EXPECT_EQ(outcome.blocks_run.back(), 10);
    EXPECT_EQ(h.Location(), c.location);
    EXPECT_EQ(Offers(h), before);
  }
}

TEST_P(OfferSaveTest, OneMarkIsEnoughForTheFlaggedMembersPage) {
  PageHarness h(GetParam());
  // By default demo is sent to the login page, as the test above shows. Setting hybz alone is
  // enough to let the same member save here.
  h.Exec("update Qv_User set hybz=1 where [user]='demo'");
  // Opposite switches again: the stored flag 0 can only come from cityVIPinfokey, so a member let
  // in by hybz is still treated by this page's own rule.
  SetSetting(h, "cityinfokey", Variant(1));
  SetSetting(h, "cityVIPinfokey", Variant(0));
  Post(h, kFlagged, BaseOffer(), "demo");
  EXPECT_TRUE(vb::Equals(Newest(h, "gsid"), MemberId(h, "demo")));
  EXPECT_TRUE(vb::Equals(Newest(h, "flag"), Variant(0)));
}

TEST_P(OfferSaveTest, RequestGuardRefusalStoresNothing) {
  {
    PageHarness h(GetParam());  // "and" inside "standard": the guard refuses the request
    SetSetting(h, "cityinfokey", Variant(0));
    const int64_t before = Offers(h);
    const auto outcome = Post(h, kOrdinary, With(BaseOffer(), "Specifications", "standard"), "vipdemo");
    // The ordinary page is not ended by the guard. It writes the message first and runs on, the
    // save fails with one subscript error, and since no row is stored neither the review notice
    // nor a frame appears.
    EXPECT_FALSE(outcome.aborted);
    EXPECT_EQ(h.Body().rfind("请勿输入非法字符！", 0), 0u);
    EXPECT_EQ(Offers(h), before);
    EXPECT_EQ(h.Body().find("Zuv会员"), std::string::npos);
    EXPECT_EQ(h.Body().find("<iframe"), std::string::npos);
    EXPECT_EQ(LogLinesOf(h, "Velmarto10").size(), 1u);
  }
  {
    PageHarness h(GetParam());  // the flagged members' page cannot load the flags: login page
    const auto outcome = Post(h, kFlagged, With(BaseOffer(), "Specifications", "standard"), "vipdemo");
    EXPECT_TRUE(outcome.aborted);
    EXPECT_EQ(h.Location(), "../../login/login1.asp");
  }
}

TEST_P(OfferSaveTest, ValuesAreCleanedExceptTheDetails) {
  PageHarness h(GetParam());
  h.Query("p_z_Z_Keywords=" + web::UrlEncode("from the query"));  // the query string wins
  // The same text goes into subject and details to show the difference: in the subject the
  // ampersand and angle brackets are stored as entities, in the details they stay as typed.
  FormFields f = With(BaseOffer(), "p_z_Z_Subject", "Tom & Jerry <b>");
  f = With(With(f, "p_z_Z_Details", "Tom & Jerry <b>"), "p_z_Z_Keywords", "from the form");
  // FeedbackFlag is left out altogether, and the save must store 0 for it.
  Post(h, kOrdinary, Without(f, "FeedbackFlag"));
  EXPECT_EQ(Newest(h, "showname").Text(), "Tom &amp; Jerry &lt;b&gt;");
  EXPECT_EQ(Newest(h, "content").Text(), "Tom & Jerry <b>");
  EXPECT_EQ(Newest(h, "keywords").Text(), "from the query");
  EXPECT_TRUE(vb::Equals(Newest(h, "FeedbackFlag"), Variant(0)));
}

TEST_P(OfferSaveTest, MemberIdHeldAsTextIsTheSameMember) {
  // The member login may keep "id" as text; the save converts it for the queries and stores it.
  for (std::string_view page : {kOrdinary, kFlagged}) {
    SCOPED_TRACE(page);
    PageHarness h(GetParam());
    const int64_t before = Offers(h);
    AsMember(h, "vipdemo");
    // Replaces the id that AsMember put into the session, so it has to come after that call.
    h.SessionValue("id", Variant(MemberId(h, "vipdemo").Text()));
    h.Form(FormBody(BaseOffer()));
    h.Run(page);
    EXPECT_TRUE(h.ErrorLog().empty()) << h.ErrorLogTexts()[0];
    ASSERT_EQ(Offers(h), before + 1);
    EXPECT_TRUE(vb::Equals(Newest(h, "gsid"), MemberId(h, "vipdemo")));
  }
}

// A link or a picture that carries the whole form (a GET) stores nothing, and the page shows as
// it does without the values.
TEST_P(OfferSaveTest, AGetCarryingTheFormStoresNothing) {
  for (std::string_view page : {kOrdinary, kFlagged}) {
    // Uses vipdemo, who may save on both pages, so a missing row cannot be put down to a refused
    // member. The query is what the helper counts offers with.
    ExpectAGetCarryingTheFormStoresNothing(GetParam(), page, "vipdemo", BaseOffer(), "select count(*) from info");
  }
}

// The second argument builds the name suffix from the engine, so a failure shows which database it
// happened on.
INSTANTIATE_TEST_SUITE_P(Db, OfferSaveTest, ado::testing::AllEngines(),
                         [](const auto& info) { return ado::testing::EngineName(info); });

}  // namespace
}  // namespace qv::pages::member::testing
