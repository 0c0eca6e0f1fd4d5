// Page tests of the member list (Class229, /admin/User/index.asp): the seven views with their
// codes, view "6" by the database kind's "now", the search over login and company name with
// its marks, thirty rows a page, the table markup with each view's action link, the value blocks
// and the pager link, on both engines. The member delete is in member_cascade_test.cpp.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/admin/lists/member_fixture.h"

namespace qv::pages {
namespace {

using frame::testing::Engine;
using namespace member_test;

constexpr std::string_view kPage = "Quelvarin.Class229";
constexpr int kQueryBlock = 7;
constexpr int kTableBlock = 19;
constexpr int kPagerBlock = 20;
const std::vector<std::string> kAllCodes = {"11", "12", "13", "14", "15", "16", "17"};

class MemberListTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override { QV_REQUIRE_ENGINE(GetParam()); }
};

// One member for each view but "5", a paid member whose service has ended (in no view but
// "5"), and a member with NULL marks; returns the ids by login.
std::map<std::string, int> AddOneMemberPerView(PageHarness& h) {
  RemoveAllMembers(h);
  struct Row {
    const char* login;
    Variant uflag, hybz, flag, qyjj, enddate;
  } rows[] = {
      {"noprofile", Int(0), Int(1), Int(0), Variant::Null(), Variant::Null()},
      {"waiting", Int(0), Int(0), Int(0), Variant("简介"), Variant::Null()},
      {"approved", Int(1), Int(0), Int(1), Variant("简介"), Variant::Null()},
      {"applied", Int(0), Int(1), Int(0), Variant("简介"), Variant::Null()},
      {"granting", Int(1), Int(1), Int(0), Variant("简介"), Variant::Null()},
      {"serving", Int(1), Int(1), Int(1), Variant("简介"), Date("2008-07-06 00:00:00")},
      {"ended", Int(1), Int(1), Int(1), Variant("简介"), Date("2008-07-04 00:00:00")},
      {"unmarked", Variant::Null(), Variant::Null(), Variant::Null(), Variant("简介"), Variant::Null()},
  };
  std::map<std::string, int> ids;
  for (const Row& r : rows) {
    ids[r.login] = AddMemberWith(
        h, r.login, std::string("公司") + r.login,
        {{"uflag", r.uflag}, {"hybz", r.hybz}, {"flag", r.flag}, {"qyjj", r.qyjj}, {"enddate", r.enddate}});
  }
  return ids;
}

TEST_P(MemberListTest, SevenViewsSelectTheirMembers) {
  struct Case {
    std::string view;
    std::vector<std::string> listed;  // newest first
  } cases[] = {
      {"0", {"noprofile"}},
      {"1", {"waiting"}},
      {"2", {"approved"}},
      {"3", {"applied"}},
      {"4", {"granting"}},
      {"5", {"unmarked", "ended", "serving", "granting", "applied", "approved", "waiting", "noprofile"}},
      {"6", {"serving"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("view " + c.view);
    PageHarness h(GetParam());
    const std::map<std::string, int> ids = AddOneMemberPerView(h);
    h.Query("action=" + c.view).AdminLogin("admin", {std::to_string(11 + std::stoi(c.view))});
    std::vector<int> expected;
    for (const std::string& login : c.listed) expected.push_back(ids.at(login));
    EXPECT_EQ(ShownIds(RunUpTo(h, kPage, kTableBlock)), expected);
    EXPECT_TRUE(h.ErrorLog().empty());
  }
}

// Each view needs its own code, and only the exact texts "0" to "6" are views: anything else
// is refused before a ticked member is deleted.
TEST_P(MemberListTest, ViewsNeedTheirCodes) {
  struct Case {
    std::string what;
    std::string action;  // form value; "-" for none
    std::vector<std::string> codes;
    std::string body, location;  // "ok": listed and deleted
  } cases[] = {
      {"17 without 16 opens view 6", "6", {"17"}, "", "ok"},
      {"17 without 16 is refused view 5", "5", {"17"}, "", "../err.asp"},
      {"16 alone opens view 5", "5", {"16"}, "", "ok"},
      {"16 alone is refused view 6", "6", {"16"}, "", "../err.asp"},
      {"no view", "-", kAllCodes,
       "<script language='javascript'>alert('您提交的信息不符合规范！');javascript:history.back(-1)</SCRIPT>", ""},
      {"view not a number", "x", kAllCodes, "", "/login/chklogin.asp?login=4"},
      {"view out of range", "7", kAllCodes, "", "../err.asp"},
      {"view with a leading zero", "05", kAllCodes, "", "../err.asp"},
      {"view with a sign", "%2B5", kAllCodes, "", "../err.asp"},
      {"view with a blank", "+5", kAllCodes, "", "../err.asp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PageHarness h(GetParam());
    const std::map<std::string, int> ids = AddOneMemberPerView(h);
    const int ticked = ids.at("serving");  // in views 5 and 6
    h.Form((c.action == "-" ? "" : "action=" + c.action + "&") + "selAnnounce=" + std::to_string(ticked))
        .AdminLogin("admin", c.codes);
    h.Run(kPage);
    const bool exists = vb::CLng(h.Scalar("select count(*) from Qv_User where id=?", {Int(ticked)})) == 1;
    if (c.location == "ok") {
      EXPECT_FALSE(exists);
      EXPECT_EQ(h.Location(), "");
    } else {
      EXPECT_TRUE(exists);
      EXPECT_EQ(h.Location(), c.location);
      EXPECT_EQ(h.Body(), c.body);
    }
  }
}

// View "6" lists a running service: on SQL Server an end later than now, elsewhere an end
// later than the start of today; never a member without an end date.
TEST_P(MemberListTest, ViewSixComparesTheEndDateWithNow) {
  struct Case {
    std::string kind;  // ProgramLb
    std::string datesql;
    std::vector<std::string> listed;
  } cases[] = {
      {"SQL", "enddate>getdate()", {"tomorrow"}},
      {"ACCESS", "EndDate>#2008-7-5#", {"tomorrow", "now"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    PageHarness h(GetParam());  // the clock stands at 2008-07-05 10:30:00
    RemoveAllMembers(h);
    std::map<std::string, int> ids;
    for (auto [login, end] :
         std::initializer_list<std::pair<const char*, Variant>>{{"yesterday", Date("2008-07-04 10:30:00")},
                                                                {"today", Date("2008-07-05 00:00:00")},
                                                                {"now", Date("2008-07-05 10:30:00")},
                                                                {"tomorrow", Date("2008-07-06 10:30:00")},
                                                                {"none", Variant::Null()}}) {
      ids[login] = AddMemberWith(h, login, "公司",
                                 {{"uflag", Int(1)}, {"hybz", Int(1)}, {"flag", Int(1)}, {"enddate", end}});
    }
    h.ApplicationValue("ProgramLb", Variant(c.kind)).Query("action=6").AdminLogin("admin", {"17"});
    std::vector<int> expected;
    for (const std::string& login : c.listed) expected.push_back(ids.at(login));
    EXPECT_EQ(ShownIds(RunUpTo(h, kPage, kTableBlock)), expected);
    EXPECT_EQ(h.FieldValue("datesql").Text(), c.datesql);
    EXPECT_TRUE(h.ErrorLog().empty());
  }
}

// The search finds the word in the login or in the company name, whatever its case, and marks
// it in both, keeping the name's own letters; the word is plain text in the marks.
TEST_P(MemberListTest, SearchesAndMarksBothColumns) {
  PageHarness h(GetParam());
  RemoveAllMembers(h);
  const int in_login = AddMemberWith(h, "abx", "华通电子");
  const int in_company = AddMemberWith(h, "zzz", "xAb co");
  const int in_both = AddMemberWith(h, "ab.c", "ab.c");
  AddMemberWith(h, "nothing", "明达机械");
  h.Query("action=5&keywords=AB").AdminLogin("admin", {"16"});
  const std::string table = RunUpTo(h, kPage, kTableBlock);
  EXPECT_EQ(ShownIds(table), (std::vector<int>{in_both, in_company, in_login}));
  EXPECT_TRUE(Has(table, "\">x<font color=red>Ab</font> co</a>"));
  EXPECT_TRUE(Has(table, "\"><font color=red>ab</font>x</a>"));
  EXPECT_EQ(Count(table, "<font color=red>ab</font>.c</a>"), 2);
  EXPECT_EQ(h.FieldValue("sql").Text(),
            "select * from Qv_User where ([user] like ? or qymc like ?) order by id desc");

  // Blank search words are no search: every member, nothing marked.
  PageHarness blank(GetParam());
  RemoveAllMembers(blank);
  AddMemberWith(blank, "abx", "华通电子");
  AddMemberWith(blank, "nothing", "明达机械");
  blank.Query("action=5&keywords=+++").AdminLogin("admin", {"16"});
  const std::string all = RunUpTo(blank, kPage, kTableBlock);
  EXPECT_EQ(ShownIds(all).size(), 2u);
  EXPECT_FALSE(Has(all, "<font color=red>"));
  EXPECT_EQ(blank.FieldValue("sql").Text(), "select * from Qv_User order by id desc");
}

// Thirty members fill one page; the thirty-first is alone on page 2, where each action link
// carries the view and the page; the pager carries the search word as typed.
TEST_P(MemberListTest, PagesOfThirty) {
  for (int members : {30, 31}) {
    SCOPED_TRACE(members);
    PageHarness h(GetParam());
    RemoveAllMembers(h);
    std::vector<int> ids;
    for (int k = 0; k < members; ++k) {
      ids.push_back(AddMemberWith(h, "m" + std::to_string(k), "O''Neil " + std::to_string(k),
                                  {{"uflag", Int(0)}, {"hybz", Int(0)}, {"qyjj", Variant("简介")}}));
    }
    h.Form("action=1&keywords=O%27Neil&page=2").AdminLogin("admin", {"12"});
    const std::string table = RunUpTo(h, kPage, kTableBlock);
    if (members == 30) {
      EXPECT_EQ(ShownIds(table).size(), 30u);  // page 2 does not exist: page 1
      EXPECT_TRUE(Has(table, "&action=1&page=1\">"));
    } else {
      EXPECT_EQ(ShownIds(table), std::vector<int>{ids.front()});
      EXPECT_TRUE(Has(table, "<a href=\"shenghe.asp?id=" + std::to_string(ids.front()) +
                                 "&action=1&page=2\"><font color=\"#008000\">未审核</font></a>"));
      EXPECT_TRUE(Has(RunNext(h, kPagerBlock), " <a href=index.asp?action=1&keywords=O%27Neil&page=1>[1]</a> "));
    }
    EXPECT_EQ(h.FieldValue("msg_per_page").Text(), "30");
  }
}

// The header and two rows whole (view "5"): a member with a running service and one without,
// member text escaped.
TEST_P(MemberListTest, WritesTheHeaderAndRows) {
  PageHarness h(GetParam());
  RemoveAllMembers(h);
  const int paid = AddMemberWith(h, "vip", "华通<电子>",
                                 {{"email", Variant("v@x.example")},
                                  {"name", Variant("李华")},
                                  {"ch", Variant("女士")},
                                  {"idate", Date("2008-03-15 09:30:00")},
                                  {"uflag", Int(1)},
                                  {"hybz", Int(1)},
                                  {"flag", Int(1)},
                                  {"begindate", Date("2008-04-01 00:00:00")},
                                  {"enddate", Date("2009-03-31 00:00:00")}});
  const int plain =
      AddMemberWith(h, "plain", "明达", {{"idate", Date("2008-05-01 10:00:00")}, {"flag", Variant::Null()}});
  h.Query("action=5").AdminLogin("admin", {"16"});
  const std::string p = std::to_string(paid), q = std::to_string(plain);
  auto settings = [](const std::string& id) {
    return "<a href=\"javascript:win=window.open('Attribute.asp?id=" + id +
           "','contact','width=500,height=200,scrollbars=yes,status=no,toolbar=no,menubar=no,location=no');win.focus();\">"
           "<font color=\"#0000FF\">设置</font></a>";
  };
  const std::string expected =
      "<TR height=25> \r\n"
      "<TD width=\"87\" height=\"20\" class=bodytitle><font color=\"#ff7300\"><b>登陆名</b></font></TD>\r\n"
      "<TD width=\"132\" class=bodytitle><font color=\"#ff7300\"><b>联系人</b>(性别)</font></TD>\r\n"
      "<TD width=\"265\" class=bodytitle><font color=\"#ff7300\"><b>公司名称</b></font></TD>\r\n"
      "<TD width=\"100\" class=bodytitle><font color=\"#ff7300\"><b>注册时间</b></font></TD>\r\n"
      "<TD width=\"165\" class=bodytitle><font color=\"#ff7300\"><b>Zuv服务起始日期</b></font></TD>\r\n"
      "<TD width=\"91\" class=bodytitle align=\"center\"><font color=\"#ff7300\"><b>操作</b></font></TD>\r\n"
      "<TD width=\"61\" class=bodytitle align=\"center\"><input type='submit' value='删除' onclick=\"{if(confirm("
      "'您确定执行操作吗?')){this.document.even.submit();return true;}return false;}\"></TD>\r\n"
      "</TR>\r\n"
      "<TR height=\"20\">\r\n"
      "<TD width=\"87\" class=forumRow><a title=\"查看或修改用户资料\" href=\"edit.asp?id=" +
      q +
      "\">plain</a></TD>\r\n"
      "<TD width=\"132\" class=forumRow><a title=\"email\" href=\"mailto:\">()</a></TD>\r\n"
      "<TD width=\"265\" class=forumRow><a title=\"查看或修改企业资料\" href=\"../company/edit.asp?id=" +
      q +
      "\">明达</a></TD>\r\n"
      "<TD width=\"100\" class=forumRow>2008-5-1 10:00:00</TD>\r\n"
      "<TD width=\"165\" class=forumRow align=\"center\"><font color=\"#ff7300\">暂未获得服务</font></TD>\r\n"
      "<TD width=\"91\" class=forumRow align=\"center\">" +
      settings(q) +
      "</TD>\r\n"
      "<TD width=\"61\" class=forumRow align=\"center\"><input type='checkbox' name='selAnnounce' value='" +
      q +
      "'></TD>\r\n"
      "</TR>\r\n"
      "<TR height=\"20\">\r\n"
      "<TD width=\"87\" class=forumRow><a title=\"查看或修改用户资料\" href=\"edit.asp?id=" +
      p +
      "\">vip</a></TD>\r\n"
      "<TD width=\"132\" class=forumRow><a title=\"email\" href=\"mailto:v@x.example\">李华(女士)</a></TD>\r\n"
      "<TD width=\"265\" class=forumRow><a title=\"查看或修改企业资料\" href=\"../company/edit.asp?id=" +
      p +
      "\">华通&lt;电子&gt;</a></TD>\r\n"
      "<TD width=\"100\" class=forumRow>2008-3-15 9:30:00</TD>\r\n"
      "<TD width=\"165\" class=forumRow>开始时间：2008-4-1<br><font color=\"#ff7300\">结束时间：2009-3-31</font></TD>\r\n"
      "<TD width=\"91\" class=forumRow align=\"center\">" +
      settings(p) +
      "</TD>\r\n"
      "<TD width=\"61\" class=forumRow align=\"center\"><input type='checkbox' name='selAnnounce' value='" +
      p +
      "'></TD>\r\n"
      "</TR>\r\n";
  EXPECT_EQ(RunUpTo(h, kPage, kTableBlock), expected);
  EXPECT_TRUE(h.ErrorLog().empty());
}

// The action cell by view: the state page with view and page, the pop-up, or nothing.
TEST_P(MemberListTest, ActionLinkByView) {
  struct Case {
    std::string view;
    std::string link;  // ID stands for the member's id; "" for an empty cell
  } cases[] = {
      {"0", ""},
      {"1", "<a href=\"shenghe.asp?id=ID&action=1&page=1\"><font color=\"#008000\">未审核</font></a>"},
      {"2", "<a href=\"shenghe1.asp?id=ID&action=2&page=1\"><font color=\"#008000\">已审核</font></a>"},
      {"3", "<a href=\"Attribute0.asp?id=ID&action=3&page=1\"><font color=\"#0000FF\">允许申请Zuv</font></a>"},
      {"4", "<a href=\"javascript:win=window.open('Attribute.asp?id=ID'"},
      {"6", "<a href=\"javascript:win=window.open('Attribute.asp?id=ID'"},
  };
  const std::map<std::string, std::string> member_of_view = {{"0", "noprofile"}, {"1", "waiting"},
                                                             {"2", "approved"},  {"3", "applied"},
                                                             {"4", "granting"},  {"6", "serving"}};
  for (const Case& c : cases) {
    SCOPED_TRACE("view " + c.view);
    PageHarness h(GetParam());
    const std::map<std::string, int> ids = AddOneMemberPerView(h);
    h.Query("action=" + c.view).AdminLogin("admin", kAllCodes);
    const std::string table = RunUpTo(h, kPage, kTableBlock);
    std::string link = c.link;
    if (const size_t at = link.find("ID"); at != std::string::npos) {
      link.replace(at, 2, std::to_string(ids.at(member_of_view.at(c.view))));
    }
    EXPECT_TRUE(Has(table, "<TD width=\"91\" class=forumRow align=\"center\">" + link)) << table;
    if (c.link.empty()) {
      EXPECT_TRUE(Has(table, "<TD width=\"91\" class=forumRow align=\"center\"></TD>"));
    }
  }
}

// The value blocks: the cleaned search word, "selected" for the current view only, the view.
TEST_P(MemberListTest, ValueBlocks) {
  PageHarness h(GetParam());
  h.Query("action=3&keywords=%3Cp%3E").AdminLogin("admin", {"14"});
  RunUpTo(h, kPage, 9);
  EXPECT_EQ(RunNext(h, 10), "&lt;p&gt;");
  for (int b = 11; b <= 17; ++b) EXPECT_EQ(RunNext(h, b), b == 14 ? "selected" : "") << "Velmarto" << b;
  EXPECT_EQ(RunNext(h, 18), "3");
}

// A list query that cannot be opened is logged by the query block; paging, rows and pager log
// their own failures and write nothing.
TEST_P(MemberListTest, FailedQueryShowsNothing) {
  PageHarness h(GetParam());
  h.Exec("alter table Qv_User rename to Qv_User_gone");
  h.Query("action=5").AdminLogin("admin", {"16"});
  RunUpTo(h, kPage, 6);
  std::string written;
  for (int b : {kQueryBlock, 9, kTableBlock, kPagerBlock}) written += RunNext(h, b);
  EXPECT_EQ(written, "");
  const std::vector<std::string> log = h.ErrorLogTexts();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_TRUE(log[0].starts_with("\\admin\\User\\index.asp, Velmarto7: ")) << log[0];
}

INSTANTIATE_TEST_SUITE_P(Db, MemberListTest, ado::testing::AllEngines(), ado::testing::EngineName);

}  // namespace
}  // namespace qv::pages
