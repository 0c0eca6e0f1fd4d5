// Page tests of the exhibition list (Class45, /admin/expo/expo.asp): the views by "pass", the
// row with its links and marks, the search-word mark, paging, the deletes before the view check,
// and a member's markup in a title and a company name, on both engines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/admin/expo/expo_fixture.h"

namespace qv::pages {
namespace {

using frame::testing::Engine;
using namespace expo_test;

constexpr std::string_view kPage = "Quelvarin.Class45";
constexpr int kTableBlock = 14;
constexpr int kPagerBlock = 15;

class ExpoListTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override { QV_REQUIRE_ENGINE(GetParam()); }
};

// "pass" picks the rows as a number and marks an option only as the exact text; the review link
// follows the view, not the row.
TEST_P(ExpoListTest, ViewsByPass) {
  struct Case {
    std::string pass;
    bool lists_pending, lists_reviewed;
    std::string selected0, selected1;
    std::string review;  // "" for no review link
  } cases[] = {
      {"0", true, false, "selected", "",
       "shenghe.asp?id=%d&pass=0&page=1\"><font color=\"#008000\">未审核</font>"},
      {"1", false, true, "", "selected",
       "shenghe1.asp?id=%d&pass=1&page=1\"><font color=\"#008000\">已审核</font>"},
      {"2", true, true, "", "", ""},
      {"00", true, false, "", "", "shenghe.asp?id=%d&pass=00&page=1\"><font color=\"#008000\">未审核</font>"},
      {"0.5", true, true, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pass);
    PageHarness h(GetParam());
    h.Exec("delete from expo");
    const int pending = AddExpo(h, {.title = "待审展会", .sh = 0});
    const int reviewed = AddExpo(h, {.title = "已审展会", .sh = 1});
    h.Query("pass=" + c.pass).AdminLogin("admin", {"81"});
    RunUpTo(h, kPage, 10);
    EXPECT_EQ(RunNext(h, 11), c.selected0);
    EXPECT_EQ(RunNext(h, 12), c.selected1);
    EXPECT_EQ(RunNext(h, 13), c.pass);
    const std::string table = RunNext(h, kTableBlock);
    std::vector<int> expected;
    if (c.lists_reviewed) expected.push_back(reviewed);
    if (c.lists_pending) expected.push_back(pending);
    EXPECT_EQ(ShownIds(table), expected);
    const int shown = c.lists_pending ? pending : reviewed;
    if (c.review.empty()) {
      EXPECT_FALSE(Has(table, "shenghe"));
      EXPECT_TRUE(Has(table, "<td width=\"112\" align=\"center\" class=forumRow> | <a href=\"edit.asp?id="));
    } else {
      char link[200];
      std::snprintf(link, sizeof link, c.review.c_str(), shown);
      EXPECT_TRUE(Has(table, link)) << table;
    }
    EXPECT_TRUE(h.ErrorLog().empty());
  }
}

TEST_P(ExpoListTest, WritesTheHeaderAndEveryPieceOfARow) {
  PageHarness h(GetParam());
  h.Exec("delete from expo");
  const int member = AddMember(h, "expo1", 1, "明达机械");
  const int id = AddExpo(h, {.title = "2008 Expo 展会",
                             .sh = 1,
                             .gsid = Variant(int32_t{member}),
                             .tj = Variant(int32_t{1}),
                             .picture = Variant("e1.jpg"),
                             .date = "2008-06-20 08:30:00"});
  h.Query("pass=1&keywords=expo").AdminLogin("admin", {"81"});
  const std::string n = Str(id), g = Str(member);
  const std::string expected =
      "<tr height=25>\r\n"
      "<td width=\"385\" height=\"20\" class=bodytitle><font color=\"#ff7300\"><b>信息名称</b></font></td>\r\n"
      "<td width=\"197\" align=\"center\" class=bodytitle><font color=\"#ff7300\"><b>发布人或公司</b></font></td>\r\n"
      "<td width=\"130\" align=\"center\" class=bodytitle><font color=\"#ff7300\"><b>发布时间</b></font></td>\r\n"
      "<td width=\"112\" align=\"center\" class=bodytitle><font color=\"#ff7300\"><b>操作</b></font></td>\r\n"
      "<td width=\"46\" align=\"center\" class=bodytitle><font color=\"#ff7300\"><b>推荐</b></font></td>\r\n"
      "<td width=\"54\" align=\"center\" class=bodytitle><input type='submit' value='删除' "
      "onclick=\"{if(confirm('您确定执行操作吗?')){this.document.even.submit();return true;}return false;}\"></td>\r\n"
      "</tr>\r\n"
      "<tr height=\"20\">\r\n"
      "<td width=\"385\" class=forumRow><a href=\"edit.asp?id=" +
      n +
      "\">2008 <font color=red>Expo</font> 展会</a> "
      "<img src=\"../images/haveimg.gif\" width=\"12\" height=\"12\" border=\"0\" "
      "alt=\"此条信息为图片标题：&lt;br&gt;&lt;img src=/UploadFile/e1.jpg border=1 width=220 height=150&gt;\"></td>\r\n"
      "<td width=\"197\" align=\"center\" class=forumRow><a href=\"../company/edit.asp?id=" +
      g +
      "\">明达机械</a></td>\r\n"
      "<td width=\"130\" align=\"center\" class=forumRow>2008-6-20 8:30:00</td>\r\n"
      "<td width=\"112\" align=\"center\" class=forumRow><a href=\"shenghe1.asp?id=" +
      n + "&pass=1&page=1\"><font color=\"#008000\">已审核</font></a> | <a href=\"edit.asp?id=" + n +
      "\">修改</a></td>\r\n"
      "<td width=\"46\" align=\"center\" class=forumRow><a href=\"javascript:win=window.open('set.asp?id=" +
      n +
      "','contact','width=500,height=180,scrollbars=yes,status=no,toolbar=no,menubar=no,location=no');win.focus();\">"
      "<font color=red>已推荐</font></a></td>\r\n"
      "<td width=\"54\" align=\"center\" class=forumRow><input type='checkbox' name='selAnnounce' value='" +
      n +
      "'></td>\r\n"
      "</tr>\r\n";
  EXPECT_EQ(RunUpTo(h, kPage, kTableBlock), expected);
  EXPECT_TRUE(h.ErrorLog().empty());
}

// The publisher, the recommend mark and the picture mark by their stored values; a member that
// no longer exists leaves its cell empty and the later rows follow.
TEST_P(ExpoListTest, PublisherRecommendAndPictureCells) {
  PageHarness h(GetParam());
  h.Exec("delete from expo");
  const int member = AddMember(h, "expo1", 1, "华通电子");
  const int anonymous =
      AddExpo(h, {.title = "a1", .gsid = Variant::Null(), .tj = Variant::Null(), .picture = Variant::Null()});
  const int gone = AddExpo(h, {.title = "a2", .gsid = Variant(int32_t{99999}), .picture = Variant("")});
  const int owned = AddExpo(h, {.title = "a3", .gsid = Variant(int32_t{member}), .tj = Variant(int32_t{2})});
  h.Query("pass=0").AdminLogin("admin", {"81"});
  const std::string table = RunUpTo(h, kPage, kTableBlock);
  EXPECT_EQ(ShownIds(table), (std::vector<int>{owned, gone, anonymous}));
  EXPECT_EQ(Count(table, "<font color=red>匿名或后台添加</font>"), 1);
  EXPECT_TRUE(Has(table, "<a href=\"../company/edit.asp?id=" + Str(member) + "\">华通电子</a>"));
  EXPECT_EQ(Count(table, "<td width=\"197\" align=\"center\" class=forumRow></td>"), 1);  // the deleted member
  EXPECT_EQ(Count(table, "<font color=red>已推荐</font>"), 1);
  EXPECT_EQ(Count(table, ">未推荐</a>"), 2);
  // Only the empty picture name shows a mark; NULL and nopicture.gif show none.
  EXPECT_EQ(Count(table, "haveimg.gif"), 1);
  EXPECT_TRUE(Has(table, "a2</a> <img src=\"../images/haveimg.gif\""));
  EXPECT_TRUE(h.ErrorLog().empty()) << h.ErrorLogTexts().front();
}

// What a member wrote is shown as text: markup in a title and in a company name, a quote in a
// picture name; a title stored through Replace_Text shows as it was typed.
TEST_P(ExpoListTest, MemberMarkupIsShownAsText) {
  PageHarness h(GetParam());
  h.Exec("delete from expo");
  const int member = AddMember(h, "expo1", 1, "<b onmouseover=x>公司</b>");
  AddExpo(h, {.title = "<script>alert(1)</script>",
              .gsid = Variant(int32_t{member}),
              .picture = Variant("p.jpg\" onerror=\"x")});
  AddExpo(h, {.title = "A &amp; B &lt;展&gt;"});
  h.Query("pass=2").AdminLogin("admin", {"81"});
  const std::string table = RunUpTo(h, kPage, kTableBlock);
  EXPECT_FALSE(Has(table, "<script>"));
  EXPECT_FALSE(Has(table, "<b onmouseover"));
  EXPECT_FALSE(Has(table, "\" onerror=\"x"));
  EXPECT_TRUE(Has(table, ">&lt;script&gt;alert(1)&lt;/script&gt;</a>"));
  EXPECT_TRUE(Has(table, ">&lt;b onmouseover=x&gt;公司&lt;/b&gt;</a>"));
  EXPECT_TRUE(Has(table, "src=/UploadFile/p.jpg&quot; onerror=&quot;x border=1"));
  EXPECT_TRUE(Has(table, ">A &amp; B &lt;展&gt;</a>"));
}

// The search word is plain text found in any letter case; the title keeps its own letters.
TEST_P(ExpoListTest, SearchWordIsMarkedLiterally) {
  struct Case {
    std::string query;  // keywords as sent
    std::string title;
    std::string shown;  // "" when the title is not listed
  } cases[] = {
      {"abc", "xABCx", "x<font color=red>ABC</font>x"},
      {"a%2Bb", "1A+B2a+b", "1<font color=red>A+B</font>2<font color=red>a+b</font>"},
      {"%5Bx%5D", "y[X]", "y<font color=red>[X]</font>"},
      {"a%2Bb", "aab", ""},
      {"", "Plain", "Plain"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query + " " + c.title);
    PageHarness h(GetParam());
    h.Exec("delete from expo");
    AddExpo(h, {.title = c.title});
    h.Query("pass=2&keywords=" + c.query).AdminLogin("admin", {"81"});
    const std::string table = RunUpTo(h, kPage, kTableBlock);
    if (c.shown.empty()) {
      EXPECT_EQ(table, kNoData);
    } else {
      EXPECT_TRUE(Has(table, "\">" + c.shown + "</a> ")) << table;
    }
  }
}

// A title with an apostrophe is stored doubled by the exhibition saves and found by the word as
// the cleaning leaves it.
TEST_P(ExpoListTest, ApostropheSearchFindsTheStoredTitle) {
  PageHarness h(GetParam());
  h.Exec("delete from expo");
  const int id = AddExpo(h, {.title = "Li''s Expo"});
  h.Form("pass=2&keywords=Li%27s").AdminLogin("admin", {"81"});
  const std::string table = RunUpTo(h, kPage, kTableBlock);
  EXPECT_EQ(ShownIds(table), std::vector<int>{id});
  EXPECT_TRUE(Has(table, "<font color=red>Li''s</font> Expo"));
  EXPECT_TRUE(Has(RunNext(h, kPagerBlock), "<option value='expo.asp?pass=2&keywords=Li%27s&page=1'selected>"));
}

// 21 rows: page 1 shows the 20 newest, page 2 the oldest with its page in the review link; the
// pager carries the view and the word as the request gave them.
TEST_P(ExpoListTest, PagesOfTwenty) {
  PageHarness h(GetParam());
  h.Exec("delete from expo");
  std::vector<int> ids;
  for (int k = 0; k < 21; ++k) ids.push_back(AddExpo(h, {.title = "展会 " + Str(k)}));
  {
    h.Query("pass=0&keywords=%E5%B1%95%E4%BC%9A").AdminLogin("admin", {"81"});
    const std::string table = RunUpTo(h, kPage, kTableBlock);
    EXPECT_EQ(ShownIds(table), std::vector<int>(ids.rbegin(), ids.rbegin() + 20));
    const std::string pager = RunNext(h, kPagerBlock);
    EXPECT_TRUE(Has(pager, " <a href=expo.asp?pass=0&keywords=%E5%B1%95%E4%BC%9A&page=2>[2]</a> ")) << pager;
    EXPECT_TRUE(Has(pager, "共 21 条信息 当前显示第 1 - 20 条"));
  }
  PageHarness h2(GetParam());
  h2.Exec("delete from expo");
  std::vector<int> ids2;
  for (int k = 0; k < 21; ++k) ids2.push_back(AddExpo(h2, {.title = "展会 " + Str(k)}));
  h2.Query("pass=0&keywords=%E5%B1%95%E4%BC%9A&page=2").AdminLogin("admin", {"81"});
  const std::string table = RunUpTo(h2, kPage, kTableBlock);
  EXPECT_EQ(ShownIds(table), std::vector<int>{ids2.front()});
  EXPECT_TRUE(Has(table, "shenghe.asp?id=" + Str(ids2.front()) + "&pass=0&page=2\""));
}

TEST_P(ExpoListTest, EmptySelectionHasNoHeaderAndNoPager) {
  PageHarness h(GetParam());
  h.Exec("delete from expo");
  h.Query("pass=1").AdminLogin("admin", {"81"});
  EXPECT_EQ(RunUpTo(h, kPage, kTableBlock), kNoData);
  EXPECT_EQ(RunNext(h, kPagerBlock), "");
  EXPECT_TRUE(h.ErrorLog().empty());
}

// The ticked rows go first; a missing or malformed view is refused after them. A malformed id
// list deletes nothing; without code 81 nothing runs.
TEST_P(ExpoListTest, DeletesThenChecksTheView) {
  struct Case {
    std::string form;  // {a} and {b} stand for the two ids
    std::vector<std::string> codes;
    bool first_deleted, second_deleted;
    std::string location;  // "" when the page goes on or ends itself
    std::string body_tail;
  } cases[] = {
      {"pass=2&selAnnounce={a}", {"81"}, true, false, "", ""},
      {"pass=2&selAnnounce={a}%2C+{b}", {"81"}, true, true, "", ""},
      {"selAnnounce={a}",
       {"81"},
       true,
       false,
       "",
       "<script language='javascript'>alert('您提交的信息不符合规范！');javascript:history.back(-1)</SCRIPT>"},
      {"pass=+&selAnnounce={a}%2C+{b}", {"81"}, true, true, "/login/chklogin.asp?login=4", ""},
      {"pass=x&selAnnounce={b}", {"81"}, false, true, "/login/chklogin.asp?login=4", ""},
      {"pass=2&selAnnounce={a}%2C+x", {"81"}, false, false, "/login/chklogin.asp?login=4", ""},
      {"pass=2&selAnnounce={a}", {"82"}, false, false, "../err.asp", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    PageHarness h(GetParam());
    const int a = AddExpo(h, {.title = "甲"});
    const int b = AddExpo(h, {.title = "乙"});
    std::string form = c.form;
    for (auto [mark, id] : {std::pair{"{a}", a}, std::pair{"{b}", b}}) {
      if (size_t at = form.find(mark); at != std::string::npos) form.replace(at, 3, Str(id));
    }
    h.Form(form).AdminLogin("admin", c.codes);
    h.Run(kPage);
    EXPECT_EQ(!ExpoExists(h, a), c.first_deleted);
    EXPECT_EQ(!ExpoExists(h, b), c.second_deleted);
    EXPECT_EQ(h.Location(), c.location);
    if (!c.body_tail.empty()) {
      EXPECT_TRUE(h.Ended());
      const std::string body = h.Body();
      ASSERT_GE(body.size(), c.body_tail.size());
      EXPECT_EQ(body.substr(body.size() - c.body_tail.size()), c.body_tail);
    }
    EXPECT_TRUE(h.ErrorLog().empty());
  }
}

// A link or a search that carries ticked ids (a GET) deletes nothing and lists as without them.
TEST_P(ExpoListTest, GetDeletesNothing) {
  PageHarness h(GetParam());
  h.Exec("delete from expo");
  const int id = AddExpo(h, {.title = "甲"});
  h.Query("pass=2&selAnnounce=" + Str(id)).AdminLogin("admin", {"81"});
  EXPECT_EQ(ShownIds(RunUpTo(h, kPage, kTableBlock)), std::vector<int>{id});
  EXPECT_TRUE(ExpoExists(h, id));
}

INSTANTIATE_TEST_SUITE_P(Db, ExpoListTest, ado::testing::AllEngines(), ado::testing::EngineName);

}  // namespace
}  // namespace qv::pages
