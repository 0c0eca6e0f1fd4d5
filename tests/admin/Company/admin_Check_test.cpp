// Page tests of the paid-member list (Class27, /admin/Company/admin_Check.asp): its own
// administrator and view check, the two views, the table markup with the company-name mark,
// paging and the pager link, on both engines. The member delete is in member_cascade_test.cpp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/admin/lists/member_fixture.h"

namespace qv::pages {
namespace {

using frame::testing::Engine;
using namespace member_test;

constexpr std::string_view kPage = "Quelvarin.Class27";
constexpr int kCheckBlock = 6;
constexpr int kTableBlock = 15;
constexpr int kPagerBlock = 16;

class PaidMemberListTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override { QV_REQUIRE_ENGINE(GetParam()); }
};

// The check comes before anything is deleted: a request it refuses leaves the ticked member.
TEST_P(PaidMemberListTest, CheckRefusesBeforeAnyDelete) {
  constexpr std::string_view kLoginScript =
      "<script language='javascript'>this.location.href='../login.asp';</SCRIPT>";
  struct Case {
    std::string what;
    std::string action;              // form value; "-" for none
    std::vector<std::string> codes;  // empty: no cookie
    std::string location;            // "" with the login script, "ok" when the member is deleted
  } cases[] = {
      {"no administrator", "1", {}, ""},
      {"no view", "-", {"21", "22"}, "/login/chklogin.asp?login=4"},
      {"empty view", "", {"21", "22"}, "/login/chklogin.asp?login=4"},
      {"view not a number", "x", {"21", "22"}, "/login/chklogin.asp?login=4"},
      {"no such view", "3", {"21", "22"}, "../err.asp"},
      {"view with a leading zero", "01", {"21", "22"}, "../err.asp"},
      {"view with a leading blank", "+1", {"21", "22"}, "../err.asp"},
      {"recommended view without its code", "2", {"21"}, "../err.asp"},
      {"all paid members without their code", "1", {"22"}, "../err.asp"},
      {"all paid members", "1", {"21"}, "ok"},
      {"recommended members", "2", {"22"}, "ok"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PageHarness h(GetParam());
    const int member = AddMember(h, "paid1", 1, "华通电子");
    h.Form((c.action == "-" ? "" : "action=" + c.action + "&") + "selAnnounce=" + std::to_string(member));
    if (!c.codes.empty()) h.AdminLogin("admin", c.codes);
    RunUpTo(h, kPage, kCheckBlock);
    if (c.location == "ok") h.RunBlocks(kCheckBlock + 1);
    const bool exists = vb::CLng(h.Scalar("select count(*) from Qv_User where id=?", {Int(member)})) == 1;
    if (c.location == "ok") {
      EXPECT_FALSE(exists);
      EXPECT_EQ(h.Location(), "");
    } else {
      EXPECT_TRUE(exists);
      EXPECT_EQ(h.Location(), c.location);
      EXPECT_EQ(h.Body(), c.location.empty() ? std::string(kLoginScript) : "");  // the prologues write nothing
      EXPECT_TRUE(h.Ended() || h.Redirected());
    }
  }
}

// View "1" lists every paid member, newest first; view "2" only those whose recommendation
// codes hold 01, 02 or 03. Any non-empty code text reads as recommended.
TEST_P(PaidMemberListTest, ViewsAndRecommendationMarks) {
  PageHarness h(GetParam());
  RemoveAllMembers(h);
  const int both = AddMemberWith(h, "m1", "甲公司", {{"flag", Int(1)}, {"tjbz", Variant("02,03")}});
  const int zeros = AddMemberWith(h, "m2", "乙公司", {{"flag", Int(1)}, {"tjbz", Variant("00")}});
  const int empty = AddMemberWith(h, "m3", "丙公司", {{"flag", Int(1)}, {"tjbz", Variant("")}});
  const int null = AddMemberWith(h, "m4", "丁公司", {{"flag", Int(1)}});
  AddMemberWith(h, "m5", "戊公司", {{"flag", Int(0)}, {"tjbz", Variant("01")}});  // no paid member
  h.Query("action=1").AdminLogin("admin", {"21"});
  const std::string table = RunUpTo(h, kPage, kTableBlock);
  EXPECT_EQ(ShownIds(table), (std::vector<int>{null, empty, zeros, both}));
  EXPECT_EQ(Count(table, "<font color=red>已设置推荐</font><br>"), 2);
  EXPECT_EQ(Count(table, "\r\n未设置推荐</td>"), 2);

  PageHarness v2(GetParam());
  RemoveAllMembers(v2);
  const int both2 = AddMemberWith(v2, "m1", "甲公司", {{"flag", Int(1)}, {"tjbz", Variant("02,03")}});
  AddMemberWith(v2, "m2", "乙公司", {{"flag", Int(1)}, {"tjbz", Variant("00")}});
  AddMemberWith(v2, "m5", "戊公司", {{"flag", Int(0)}, {"tjbz", Variant("01")}});
  v2.Query("action=2").AdminLogin("admin", {"22"});
  EXPECT_EQ(ShownIds(RunUpTo(v2, kPage, kTableBlock)), std::vector<int>{both2});
  EXPECT_TRUE(h.ErrorLog().empty());
  EXPECT_TRUE(v2.ErrorLog().empty());
}

// The header and one row whole: the company name with the search word marked in each case it
// has (member text escaped), the contact, the service dates, the recommendation, the settings
// pop-up and the tick box.
TEST_P(PaidMemberListTest, WritesTheHeaderAndARow) {
  PageHarness h(GetParam());
  RemoveAllMembers(h);
  const int id = AddMemberWith(h, "coop", "Co-op co. <b>",
                               {{"email", Variant("a@b.example")},
                                {"name", Variant("王五")},
                                {"ch", Variant("先生")},
                                {"phone", Variant("010-1234")},
                                {"idate", Date("2008-05-01 10:00:00")},
                                {"flag", Int(1)},
                                {"begindate", Date("2008-06-01 00:00:00")},
                                {"enddate", Date("2009-05-31 00:00:00")},
                                {"tjbz", Variant("01")}});
  h.Query("action=1&keywords=co").AdminLogin("admin", {"21"});
  const std::string n = std::to_string(id);
  const std::string expected =
      "<TR height=25> \r\n"
      "<TD width=\"248\" height=\"20\" class=bodytitle><font color=\"#ff7300\"><b>公司名称</b></font></TD>\r\n"
      "      <TD width=\"177\" class=bodytitle><font color=\"#ff7300\"><b>联系人</b>(性别,电话)</font></TD>\r\n"
      "      <TD width=\"191\" class=bodytitle><font color=\"#ff7300\"><b>Zuv服务起始日期</b></font></TD>\r\n"
      "      <TD width=\"184\" class=bodytitle align=center><font color=\"#ff7300\"><b>推荐情况</b></font></TD>\r\n"
      "      <TD width=\"70\" class=bodytitle align=\"center\"><font color=\"#ff7300\"><b>操作</b></font></TD>\r\n"
      "<TD width=\"54\" align=\"center\" class=bodytitle><input type='submit' value='删除' onclick=\"{if(confirm("
      "'您确定执行的操作吗?')){this.document.even.submit();return true;}return false;}\"></TD>\r\n"
      "</TR>\r\n"
      "\r\n<TR height=\"20\"> \r\n"
      "<TD width=\"248\" class=forumRow><a title=\"查看或修改企业资料\" href=\"../company/edit.asp?id=" +
      n +
      "\">\r\n"
      "  <font color=red>Co</font>-op <font color=red>co</font>. &lt;b&gt;</a></td>\r\n"
      "<TD width=\"177\" class=forumRow><a title=\"email\" href=\"mailto:a@b.example\">王五(先生)</a> | "
      "<a title=\"查看或修改会员基本资料\" href=\"../user/edit.asp?id=" +
      n +
      "\"><font color=\"#FF0000\">修改</font></a><br>\r\n010-1234\r\n</td>\r\n"
      "<TD width=\"191\" class=forumRow>注册会员时间：2008-5-1 10:00:00<br>开始服务时间：2008-6-1<br>"
      "<font color=\"#ff7300\">结束服务时间：2009-5-31</font></td>\r\n"
      "<TD width=\"184\" class=forumRow align=center>\r\n<font color=red>已设置推荐</font><br></td>\r\n"
      "<TD width=\"70\" class=forumRow align=\"center\">\r\n"
      "<a href=\"javascript:win=window.open('set.asp?id=" +
      n +
      "','contact','width=500,height=180,scrollbars=yes,status=no,toolbar=no,menubar=no,location=no');win.focus();\"> \r\n"
      "<font color=\"#0000FF\">设置</font></a>\r\n</td>\r\n"
      "<TD width=\"54\" align=\"center\" class=forumRow><input type=checkbox name=selAnnounce value=\"" +
      n +
      "\"></td>\r\n"
      "</TR>\r\n";
  EXPECT_EQ(RunUpTo(h, kPage, kTableBlock), expected);
  EXPECT_TRUE(h.ErrorLog().empty());
}

// Twenty rows a page, newest first; the pager carries the view and the search word as typed.
TEST_P(PaidMemberListTest, PagesOfTwentyAndThePagerLink) {
  PageHarness h(GetParam());
  RemoveAllMembers(h);
  std::vector<int> ids;
  for (int k = 0; k < 21; ++k)
    ids.push_back(AddMemberWith(h, "m" + std::to_string(k), "Co " + std::to_string(k), {{"flag", Int(1)}}));
  AddMemberWith(h, "other", "华通电子", {{"flag", Int(1)}});
  h.Query("action=1&keywords=co&page=2").AdminLogin("admin", {"21"});
  EXPECT_EQ(ShownIds(RunUpTo(h, kPage, kTableBlock)), std::vector<int>{ids.front()});
  const std::string pager = RunNext(h, kPagerBlock);
  EXPECT_TRUE(Has(pager, " <a href=Admin_Check.asp?action=1&keywords=co&page=1>[1]</a> ")) << pager;
  EXPECT_TRUE(Has(pager, "共 21 条信息 当前显示第 21 - 21 条 每页 20 条信息 共 2 页")) << pager;

  // The value blocks of the forms.
  PageHarness v(GetParam());
  v.Query("action=2&keywords=%3Cp%3E").AdminLogin("admin", {"22"});
  RunUpTo(v, kPage, 10);
  const std::string values[] = {"2", "&lt;p&gt;", "", "selected"};
  for (int b = 11; b <= 14; ++b) EXPECT_EQ(RunNext(v, b), values[b - 11]) << "Velmarto" << b;
}

// A list without paid members: the no-data line only, no header and no pager.
TEST_P(PaidMemberListTest, EmptyList) {
  PageHarness h(GetParam());
  RemoveAllMembers(h);
  AddMemberWith(h, "plain", "明达机械", {{"flag", Int(0)}});
  h.Query("action=1").AdminLogin("admin", {"21"});
  EXPECT_EQ(RunUpTo(h, kPage, kTableBlock), kNoData);
  EXPECT_EQ(RunNext(h, kPagerBlock), "");
}

INSTANTIATE_TEST_SUITE_P(Db, PaidMemberListTest, ado::testing::AllEngines(), ado::testing::EngineName);

}  // namespace
}  // namespace qv::pages
