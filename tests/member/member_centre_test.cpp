// Tests of the member-centre frame shared by the save pages: the referer test, the login and
// verification-code checks, the member flags with their two links, the menu blocks and the
// closing block. They run on save_info.asp (Class542), whose table holds every frame block; the
// login of a member who is gone on all four save pages.
#include "member/member_centre.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ado/ado.h"
#include "tests/member/member_test_support.h"

namespace qv::pages::member::testing {
namespace {

constexpr std::string_view kOfferPage = "Quelvarin.Class542";

// What the page wrote from `start` on.
std::string WrittenSince(const PageHarness& h, size_t start) { return h.Body().substr(start); }

TEST(ChkPostTest, RefererMustNameThisHostOverHttpOrHttps) {
  struct Case {
    std::string referer;
    bool accepted;
    const char* fault;  // what accepting (or refusing) it would show
  };
  const Case cases[] = {
      {"http://localhost/member/tradeinfo/add_info.asp", true, "the plain case"},
      {"https://localhost/member/x.asp", true, "https refused"},
      {"HTTP://localhost/x", true, "scheme compared with letter case"},
      {"http://localhost:8080/x", true, "port compared"},
      {"http://localhost", true, "host at the very end not found"},
      {"http://localhost?a=1", true, "query right after the host"},
      {"http://localhost#top", true, "fragment right after the host"},
      {"http://localhost.example.com/x", false, "host only tested as a prefix"},
      {"http://example.com/localhost/", false, "host searched anywhere"},
      {"http://localhost@example.com/", false, "user part taken for the host"},
      {"http://LOCALHOST/", false, "host compared without letter case"},
      {"ftp://localhost/", false, "other schemes accepted"},
      {"//localhost/x", false, "scheme-relative address accepted"},
      {"localhost/x", false, "address without scheme accepted"},
      {"", false, "missing Referer accepted"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RefererIsThisSite("localhost", c.referer), c.accepted) << c.referer << ": " << c.fault;
  }
  EXPECT_FALSE(RefererIsThisSite("", "http:///x")) << "an empty server name matches an empty host";
}

TEST(ChkPostTest, HelperReadsTheRequestsServerVariables) {
  {
    PageHarness h;
    h.ServerVariable("HTTP_REFERER", "http://localhost/member/form.asp");
    h.Create(kOfferPage);
    EXPECT_TRUE(vb::Equals(h.Page().CallHelper("ChkPost", {}), Variant(true)));
  }
  {
    PageHarness h;
    h.ServerVariable("SERVER_NAME", "trade.example.com");
    h.ServerVariable("HTTP_REFERER", "http://localhost/member/form.asp");
    h.Create(kOfferPage);
    EXPECT_TRUE(vb::Equals(h.Page().CallHelper("ChkPost", {}), Variant(false)));
    EXPECT_TRUE(h.ErrorLog().empty());
  }
}

TEST(MemberLoginCheckTest, MissingOrEmptyIdIsSentToTheLoginPage) {
  for (const Variant& id : {Variant(), Variant(""), Variant::Null()}) {
    PageHarness h;
    if (!id.is_empty()) h.SessionValue("id", id);
    const auto outcome = h.Run(kOfferPage);
    EXPECT_EQ(outcome.blocks_run, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(outcome.aborted);
    EXPECT_EQ(h.Location(), "../login/login1.asp");
  }
  PageHarness h;  // a member who exists passes this block
  AsMember(h, "demo");
  h.Create(kOfferPage);
  h.RunBlock(1);
  EXPECT_TRUE(h.RunBlock(3));
  EXPECT_FALSE(h.Redirected());
}

// The four save pages: the blocks before the save and the block that tests the member's login.
struct MemberPage {
  std::string_view prog_id;
  int save_block;
};
constexpr MemberPage kMemberPages[] = {
    {"Quelvarin.Class542", 10},
    {"Quelvarin.Class543", 10},
    {"Quelvarin.Class527", 12},
    {"Quelvarin.Class504", 9},
};

class MemberGoneTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override { QV_REQUIRE_ENGINE(GetParam()); }
};

// A session that names a member deleted since the login (or an id no member has) is answered as
// one without a login, on a view and on a post alike: sent to the login page before anything is
// written, the member keys of the session gone, nothing stored and nothing logged.
TEST_P(MemberGoneTest, ASessionOfAMemberWhoIsGoneIsAnsweredAsLoggedOut) {
  for (const MemberPage& page : kMemberPages) {
    for (const bool post : {false, true}) {
      for (const char* session_id : {"deleted", "no member's number", "no number"}) {
        SCOPED_TRACE(std::string(page.prog_id) + (post ? " post, " : " view, ") + session_id);
        PageHarness h(GetParam());
        SetSetting(h, "Info_yzm_off", Variant(int32_t{0}));
        h.Exec("update Qv_User set uflag=1 where [user]='vipdemo'");  // save_info1 takes it too
        AsMember(h, "vipdemo");
        const Variant id = MemberId(h, "vipdemo");
        if (std::string_view(session_id) == "deleted") {
          h.Exec("delete from Qv_User where id=?", {id});
        } else {
          h.SessionValue("id", std::string_view(session_id) == "no number" ? Variant("abc") : Variant(999999));
        }
        const int64_t offers = Count(h, "select count(*) from info");
        const int64_t products = Count(h, "select count(*) from productshow");
        const int64_t expos = Count(h, "select count(*) from expo");
        if (post) h.Form("title=t&cpmc=n&p_z_Z_Subject=s&p_z_Z_Details=d&p_z_Z_CategoryId1=11,111");
        const auto run = h.Run(page.prog_id);
        EXPECT_EQ(run.blocks_run, (std::vector<int>{1, 2, 3}));
        EXPECT_TRUE(run.aborted);
        EXPECT_EQ(h.Location(), "../login/login1.asp");
        EXPECT_EQ(h.Body(), "");
        EXPECT_TRUE(h.ErrorLog().empty()) << h.ErrorLogTexts()[0];
        for (const char* key : {"id", "flag", "user"}) EXPECT_TRUE(frame::Session().Get(key).is_empty()) << key;
        EXPECT_EQ(Count(h, "select count(*) from info"), offers);
        EXPECT_EQ(Count(h, "select count(*) from productshow"), products);
        EXPECT_EQ(Count(h, "select count(*) from expo"), expos);
      }
    }
  }
}

// The member who exists passes the login test and keeps the session; the offer pages read the
// member's row once, in the login test, and the flags block takes it from there (a delete in
// between leaves the flags as read; the save tests the member again in its own transaction).
TEST_P(MemberGoneTest, AMemberWhoExistsIsReadOnce) {
  for (const MemberPage& page : kMemberPages) {
    SCOPED_TRACE(page.prog_id);
    PageHarness h(GetParam());
    AsMember(h, "vipdemo");
    const Variant id = MemberId(h, "vipdemo");
    h.Create(page.prog_id);
    const auto run = h.RunBlocks(1, page.save_block - 1);
    EXPECT_FALSE(run.aborted);
    EXPECT_FALSE(h.Redirected());
    EXPECT_TRUE(h.ErrorLog().empty());
    EXPECT_TRUE(vb::Equals(frame::Session().Get("id"), id));
  }
  PageHarness h(GetParam());
  h.Exec("update Qv_User set uflag=1 where [user]='vipdemo'");
  AsMember(h, "vipdemo");
  h.Create(kOfferPage);
  h.RunBlocks(1, 7);
  h.Exec("delete from Qv_User where [user]='vipdemo'");
  EXPECT_TRUE(h.RunBlock(8));
  EXPECT_TRUE(vb::Equals(h.FieldValue("uflag"), Variant(1)));
  EXPECT_TRUE(h.ErrorLog().empty());
}

// The flags block on its own (the login test not run before it) sends a member without a row
// to the login page, as the login test does, instead of reading flags that are not there.
TEST_P(MemberGoneTest, TheFlagsBlockSendsAMemberWithoutARowToTheLoginPage) {
  PageHarness h(GetParam());
  AsMember(h, "demo");
  h.Exec("delete from Qv_User where [user]='demo'");
  h.Create(kOfferPage);
  h.RunBlock(1);
  EXPECT_FALSE(h.RunBlock(8));
  EXPECT_EQ(h.Location(), "../login/login1.asp");
  EXPECT_TRUE(h.ErrorLog().empty());
  EXPECT_TRUE(h.FieldValue("flag").is_empty());
  EXPECT_TRUE(frame::Session().Get("id").is_empty());
}

INSTANTIATE_TEST_SUITE_P(Db, MemberGoneTest, ado::testing::AllEngines(), ado::testing::EngineName);

// Runs the prologue and the verification-code block with codes switched as `setting`.
struct CodeRun {
  bool accepted;
  std::string body;
  std::vector<std::string> log;
};
CodeRun RunCodeCheck(const Variant& setting, const Variant& posted, const Variant& session_code) {
  PageHarness h;
  SetSetting(h, "Info_yzm_off", setting);
  if (!posted.is_empty()) h.Form(FormBody({{"Verifycode", posted.Text()}}));
  if (!session_code.is_empty()) h.SessionValue("SafeCode", session_code);
  h.Create(kOfferPage);
  h.RunBlock(1);
  const size_t start = h.Body().size();
  const bool passed = h.RunBlock(7);
  return {passed, WrittenSince(h, start), h.ErrorLogTexts()};
}

TEST(VerifyCodeCheckTest, CodesAreComparedAsSixteenBitNumbers) {
  struct Case {
    Variant setting;
    Variant posted;        // Empty: not posted
    Variant session_code;  // Empty: no code in the session
    bool accepted;
  };
  const Case cases[] = {
      {Variant(0), Variant(), Variant(), true},               // codes off: nothing needed
      {Variant(1), Variant("123"), Variant(123), true},       // the right code
      {Variant(1), Variant("0123"), Variant(123), true},      // compared as numbers
      {Variant(1), Variant(" 123 "), Variant(123), true},     // blanks around it
      {Variant(1), Variant("123"), Variant("123"), true},     // a session code held as text
      {Variant(1), Variant("122.6"), Variant(123), true},     // rounded to a whole number
      {Variant(1), Variant("124"), Variant(123), false},      // another code
      {Variant(1), Variant(), Variant(123), false},           // no code posted
      {Variant(1), Variant(""), Variant(123), false},         // an empty code
      {Variant(1), Variant("abc"), Variant(123), false},      // not a number
      {Variant(1), Variant("&H7B"), Variant(123), false},     // not a decimal number
      {Variant(1), Variant("0"), Variant(), false},           // no code in the session
      {Variant(1), Variant("40000"), Variant(40000), false},  // beyond 16 bits
      {Variant(1), Variant("123"), Variant("x"), false},      // a session value that is no number
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("posted '" + c.posted.Text() + "', session '" + c.session_code.Text() + "'");
    const CodeRun run = RunCodeCheck(c.setting, c.posted, c.session_code);
    EXPECT_EQ(run.accepted, c.accepted);
    if (c.accepted) {
      EXPECT_EQ(run.body, "");
    } else {
      EXPECT_EQ(
          run.body,
          "<SCRIPT language=JavaScript>alert('对不起，请您正确输入验证码！');javascript:history.go(-1)</SCRIPT>");
    }
    EXPECT_TRUE(run.log.empty());
  }
}

TEST(VerifyCodeCheckTest, EmptySettingFailsTheComparisonAndLetsThePostThrough) {
  const CodeRun run = RunCodeCheck(Variant::Null(), Variant(), Variant());
  EXPECT_TRUE(run.accepted);
  EXPECT_EQ(run.body, "");
  EXPECT_EQ(run.log, (std::vector<std::string>{"\\member\\tradeinfo\\save_info.asp, Velmarto7: Type mismatch"}));
}

// The output of the two links after MemberFlagsLoad for the demo member with these marks.
std::string LinksFor(PageHarness& h) {
  h.Create(kOfferPage);
  h.RunBlock(1);
  h.RunBlock(8);
  const size_t start = h.Body().size();
  h.RunBlock(11);
  h.RunBlock(12);
  return WrittenSince(h, start);
}

constexpr std::string_view kFlaggedLinks = "<a href=\"add_info1.asp\" class=\"linkstyle3\">发布商业信息</a>\r\n"
                                           "<a href=\"edit2.asp\" class=\"linkstyle2\">管理商业信息</a>";
constexpr std::string_view kOrdinaryLinks = "<a href=\"add_info.asp\" class=\"linkstyle3\">发布商业信息</a>\r\n"
                                            "<a href=\"edit.asp\" class=\"linkstyle2\">管理商业信息</a>";

TEST(MemberFlagsTest, AnyMarkSetLinksToTheFlaggedMembersPages) {
  struct Case {
    Variant flag, uflag, hybz;
    bool flagged;
  };
  const Case cases[] = {
      {Variant(0), Variant(0), Variant(0), false},
      {Variant(0), Variant(1), Variant(0), true},
      {Variant(1), Variant(0), Variant(0), true},
      {Variant(0), Variant(0), Variant(1), true},
      {Variant::Null(), Variant::Null(), Variant::Null(), false},  // a NULL mark is not 1
      {Variant(2), Variant(0), Variant(0), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flag.Text() + "/" + c.uflag.Text() + "/" + c.hybz.Text());
    PageHarness h;
    h.Exec("update Qv_User set flag=?, uflag=?, hybz=? where [user]='demo'", {c.flag, c.uflag, c.hybz});
    AsMember(h, "demo");
    EXPECT_EQ(LinksFor(h), c.flagged ? kFlaggedLinks : kOrdinaryLinks);
    EXPECT_TRUE(h.ErrorLog().empty());
  }
}

TEST(MemberFlagsTest, IdThatIsNoNumberIsRefusedAsMalformed) {
  PageHarness h;
  h.SessionValue("id", Variant("7 or 1=1"));
  h.Create(kOfferPage);
  h.RunBlock(1);
  EXPECT_FALSE(h.RunBlock(8));
  EXPECT_EQ(h.Location(), "/login/chklogin.asp?login=4");
}

// The menu output (blocks 13 to 17) for the integration switches.
std::string MenuFor(PageHarness& h) {
  h.Create(kOfferPage);
  h.RunBlock(1);
  const size_t start = h.Body().size();
  for (int n = 13; n <= 17; ++n) h.RunBlock(n);
  return WrittenSince(h, start);
}

TEST(MemberMenuTest, SwitchesPickThePieces) {
  const std::string base = "http://localhost:8080/";
  const std::string pass1 =
      "<a href=\"" + base + "member/modify/modify_pass.asp\" class=\"linkstyle2\">修改密码</a>\r\n</TD>\r\n";
  const std::string pass2 =
      "<a href=\"" + base +
      "hlmanage/User_ModifyPWD.asp\" target=\"_blank\" class=\"linkstyle2\">修改密码</a>\r\n</TD>\r\n";
  auto cell = [&](const std::string& url, const std::string& text) {
    return "<TD class=\"leftmenu2\"><img src=\"" + base + "member/images/plus.gif\" border=\"0\"> <a href=" + url +
           " target=\"_blank\" class=\"linkstyle2\">" + text + "</a></TD>\r\n";
  };
  const std::string bbs = cell("http://bbs.example.com/user.asp", "进入论坛会员中心") + "</TR>\r\n<TR>\r\n";
  const std::string blog = cell("http://blog.example.com/", "进入博客会员中心") + "</TR>\r\n<TR>\r\n";
  const std::string news = cell("http://news.example.com/", "进入资讯会员中心") + "</TR>\r\n";
  struct Case {
    int bbs_off, blog_off, news_off;
    std::string expected;
  };
  const Case cases[] = {
      {0, 0, 0, pass1},
      {1, 0, 0, pass2 + bbs},
      {0, 1, 1, pass2 + blog + news},
      {1, 1, 1, pass2 + bbs + blog + news},
      {2, 0, 0, ""},  // neither 0 nor 1: no change-password link at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bbs_off) + std::to_string(c.blog_off) + std::to_string(c.news_off));
    PageHarness h;
    h.Exec(
        "update Qv_web_config set bbs_off=?, blog_off=?, news_off=?, bbsUrl=?, blogUrl=?, newsUrl=?",
        {Variant(c.bbs_off), Variant(c.blog_off), Variant(c.news_off), Variant("http://bbs.example.com/user.asp"),
         Variant("http://blog.example.com/"), Variant("http://news.example.com/")});
    EXPECT_EQ(MenuFor(h), c.expected);
    EXPECT_TRUE(h.ErrorLog().empty());
  }
}

TEST(MemberMenuTest, EmptySwitchOrNoConnectionLogsOneLinePerBlock) {
  {
    PageHarness h;
    SetSetting(h, "blog_off", Variant::Null());
    // Blocks 1, 2 and 4 test blog_off and fail; 3 and 5 do not read it.
    EXPECT_EQ(MenuFor(h), "");
    EXPECT_EQ(h.ErrorLogTexts().size(), 3u);
  }
  {
    PageHarness h;
    h.Form(FormBody({{"p_z_Z_Details", "standard parts"}}));  // "and": the guard refuses
    const std::string menu = MenuFor(h);
    EXPECT_EQ(menu, "");
    const auto lines = h.ErrorLogTexts();
    ASSERT_EQ(lines.size(), 5u);
    for (int n = 13; n <= 17; ++n) {
      EXPECT_EQ(lines[n - 13].rfind("\\member\\tradeinfo\\save_info.asp, Velmarto" + std::to_string(n) + ": ", 0),
                0u);
    }
  }
}

TEST(NoCacheHeadersTest, ResponseMayNotBeCached) {
  PageHarness h;
  h.Create(kOfferPage);
  h.RunBlock(9);
  EXPECT_EQ(h.Header("Cache-Control"), "no-cache");
  EXPECT_NE(h.Header("Expires"), "");
}

TEST(OfferPageCloseTest, ClosesWhatIsOpenAndPassesOverTheRest) {
  {
    PageHarness h;
    AsMember(h, "demo");
    h.Create(kOfferPage);
    h.RunBlock(1);
    h.RunBlock(8);  // opens rs2
    auto conn = h.Page().field("conn").As<ado::Connection>();
    auto rs2 = h.Page().field("rs2").As<ado::Recordset>();
    h.RunBlock(27);
    EXPECT_EQ(conn->State(), ado::adStateClosed);
    EXPECT_EQ(rs2->State(), ado::adStateClosed);
    EXPECT_TRUE(h.FieldValue("conn").is_nothing());
    EXPECT_TRUE(h.ErrorLog().empty());
  }
  {
    PageHarness h;  // nothing was ever opened
    h.Create(kOfferPage);
    h.RunBlock(27);
    EXPECT_TRUE(h.ErrorLog().empty());
  }
}

}  // namespace
}  // namespace qv::pages::member::testing
