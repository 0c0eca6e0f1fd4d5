// Page tests of the help article list (Class65, /admin/help/index.asp) on both engines: the two
// filters and the search, refused filters, the mark without regard to letter case, paging with
// the filters kept, a deleted category in the middle of a page, and the batch delete.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/web/codec.h"
#include "tests/admin/help/help_fixture.h"

namespace qv::pages {
namespace {

using frame::testing::Engine;
using namespace help_test;

constexpr std::string_view kPage = "Quelvarin.Class65";
constexpr int kTableBlock = 11;
constexpr int kPagerBlock = 12;

class HelpListTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override { QV_REQUIRE_ENGINE(GetParam()); }
};

struct Articles {
  int a = 0, b = 0;            // categories
  int a1 = 0, a2 = 0, b1 = 0;  // sub-categories
  int x = 0, y = 0, z = 0;     // x in a/a1, y in a/a2, z in b/b1
};
Articles AddArticles(PageHarness& h) {
  NoHelpRows(h);
  Articles s;
  s.a = AddCategory(h, "新手入门");
  s.b = AddCategory(h, "常见问题");
  s.a1 = AddSubcategory(h, "注册", s.a);
  s.a2 = AddSubcategory(h, "登录", s.a);
  s.b1 = AddSubcategory(h, "付款", s.b);
  s.x = AddArticle(h, "How to Register", s.a, s.a1);
  s.y = AddArticle(h, "login help", s.a, s.a2);
  s.z = AddArticle(h, "Payment help", s.b, s.b1);
  return s;
}

TEST_P(HelpListTest, FiltersByCategorySubcategoryAndTitle) {
  struct Case {
    std::string what, query;
    std::vector<int Articles::*> shown;
  } cases[] = {
      {"none", "", {&Articles::z, &Articles::y, &Articles::x}},
      {"category", "sortid={a}", {&Articles::y, &Articles::x}},
      {"sub-category only", "typeid={a2}", {&Articles::y}},
      {"title only", "keywords=help", {&Articles::z, &Articles::y}},
      {"all three", "sortid={a}&typeid={a2}&keywords=help", {&Articles::y}},
      {"nothing found", "sortid={b}&keywords=login", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PageHarness h(GetParam());
    const Articles s = AddArticles(h);
    std::string query = c.query;
    for (auto [key, id] : {std::pair{"{a2}", s.a2}, {"{a}", s.a}, {"{b}", s.b}}) {
      if (size_t p = query.find(key); p != std::string::npos) query.replace(p, std::string(key).size(), Str(id));
    }
    h.Query(query).AdminLogin("admin", {"91"});
    const std::string table = RunUpTo(h, kPage, kTableBlock);
    std::vector<int> expected;
    for (auto member : c.shown) expected.push_back(s.*member);
    EXPECT_EQ(ShownIds(table), expected);
    if (expected.empty()) {
      EXPECT_EQ(table, kNoData);
    }
    EXPECT_EQ(RunNext(h, kPagerBlock).empty(), expected.empty());
    EXPECT_TRUE(h.ErrorLog().empty());
  }
}

TEST_P(HelpListTest, WritesTheHeadAndEveryPieceOfARow) {
  PageHarness h(GetParam());
  NoHelpRows(h);
  const int a = AddCategory(h, "Q&A <1>");
  const int t = AddSubcategory(h, "a&amp;b", a);
  const int id = AddArticle(h, "Help & <b>help</b>", a, t, "2008-06-05 09:00:00");
  h.Query("keywords=help").AdminLogin("admin", {"91"});
  const std::string n = Str(id), s = Str(a), ty = Str(t);
  EXPECT_EQ(
      RunUpTo(h, kPage, kTableBlock),
      " </td></tr>\r\n"
      "    <TR height=25 class=bodytitle>\r\n"
      "<TD width=\"446\" align=\"left\" class=bodytitle><font color=\"ff6600\"><b>标题</b></font></td>\r\n"
      "<TD width=\"263\" align=\"left\" class=bodytitle><font color=\"ff6600\"><b>所属类别</b></font></td>\r\n"
      "<TD width=\"113\" align=\"center\" class=bodytitle><font color=\"ff6600\"><b>发布日期</b></font></td>\r\n"
      "<TD width=\"62\" align=\"center\" class=bodytitle><font color=\"ff6600\"><b>修改</b></font></td>\r\n"
      "<TD width=\"57\" align=\"center\" class=bodytitle><input type='submit' value='删除'></td>\r\n"
      "</TR>\r\n"
      "\r\n<TR height=\"20\"> \r\n"
      "<TD align=\"left\" class=forumRow><a href=\"/help/bin/show.asp?id=" +
          n +
          "\" target=\"_blank\">"
          "<font color=red>Help</font> &amp; &lt;b&gt;<font color=red>help</font>&lt;/b&gt;</a></td>\r\n"
          "<TD align=\"left\" class=forumRow><a href='index.asp?sortid=" +
          s +
          "'>Q&amp;A &lt;1&gt;</a> > "
          "<a href='index.asp?sortid=" +
          s + "&typeid=" + ty +
          "'>a&amp;b</a></td>\r\n"
          "<TD width=\"113\" align=\"center\" class=forumRow>2008/06/05　</td>\r\n"
          "<TD align=\"center\" class=forumRow><a href=\"edit.asp?id=" +
          n +
          "\">修改</a></td>\r\n"
          "<TD width=\"57\" align=\"center\" class=forumRow><input type='checkbox' name='selAnnounce' value='" +
          n +
          "'></td>\r\n"
          "</TR>\r\n");
  EXPECT_TRUE(h.ErrorLog().empty());
}

// A filter that is not empty must be a number: letters and blanks are sent away.
TEST_P(HelpListTest, LetterAndBlankFiltersAreRefused) {
  for (const std::string query : {"sortid=abc", "sortid=+", "typeid=x1", "typeid=%20%20"}) {
    SCOPED_TRACE(query);
    PageHarness h(GetParam());
    AddArticles(h);
    h.Query(query).AdminLogin("admin", {"91"});
    const frame::testing::RunOutcome run = h.Run(kPage);
    EXPECT_TRUE(run.aborted);
    EXPECT_EQ(h.Location(), "/login/chklogin.asp?login=4");
    EXPECT_FALSE(Has(h.Body(), "selAnnounce"));
  }
}

// The search word is plain text in the query and the mark, and the mark ignores letter case.
TEST_P(HelpListTest, MarksThePlainWordInAnyCase) {
  struct Case {
    std::string title, word, marked;
  } cases[] = {
      {"f(x) and f(y)", "(", "f<font color=red>(</font>x) and f<font color=red>(</font>y)"},
      {"C++ or c++", "c++", "<font color=red>C++</font> or <font color=red>c++</font>"},
      {"v1.2 v102", ".", "v1<font color=red>.</font>2 v102"},
      // (PostgreSQL's LIKE minds the case: the title holds the word as typed too.)
      {"Case in case", "case", "<font color=red>Case</font> in <font color=red>case</font>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    PageHarness h(GetParam());
    NoHelpRows(h);
    const int a = AddCategory(h, "甲");
    AddArticle(h, c.title, a, AddSubcategory(h, "子", a));
    AddArticle(h, "nothing here", a, 0);
    h.Query("keywords=" + web::UrlEncode(c.word)).AdminLogin("admin", {"91"});
    const std::string table = RunUpTo(h, kPage, kTableBlock);
    EXPECT_TRUE(Has(table, "target=\"_blank\">" + c.marked + "</a></td>")) << table;
    EXPECT_EQ(ShownIds(table).size(), 1u);
  }
}

// 45 articles: 20, 20 and the five oldest; the pager links keep the filters as they came.
TEST_P(HelpListTest, FortyFiveArticlesOverThreePages) {
  for (int page : {1, 2, 3, 4}) {
    SCOPED_TRACE(page);
    PageHarness h(GetParam());
    NoHelpRows(h);
    const int a = AddCategory(h, "甲");
    const int t = AddSubcategory(h, "子", a);
    std::vector<int> ids;
    for (int k = 0; k < 45; ++k) ids.push_back(AddArticle(h, "help " + Str(k), a, t));
    h.Query("sortid=" + Str(a) + "&keywords=help&page=" + Str(page)).AdminLogin("admin", {"91"});
    const std::string table = RunUpTo(h, kPage, kTableBlock);
    const int shown_page = page == 4 ? 1 : page;  // past the last page: the first
    std::vector<int> expected;
    for (int k = 44 - (shown_page - 1) * 20; k >= 0 && k > 44 - shown_page * 20; --k) expected.push_back(ids[k]);
    EXPECT_EQ(ShownIds(table), expected);
    const std::string pager = RunNext(h, kPagerBlock);
    EXPECT_TRUE(Has(pager, "index.asp?sortid=" + Str(a) + "&typeid=&keywords=help&page=2")) << pager;
    EXPECT_TRUE(Has(pager, "共 45 条信息"));
  }
}

// An article whose category or sub-category was deleted is listed without that link; the rows
// after it follow.
TEST_P(HelpListTest, DeletedCategoryInTheMiddleOfAPage) {
  PageHarness h(GetParam());
  const Articles s = AddArticles(h);
  h.Exec("delete from help_sort where sortid=?", {Int(s.a)});
  h.Exec("delete from help_type where typeid=?", {Int(s.a2)});
  const int later = AddArticle(h, "Later", s.b, s.b1, "2008-06-01 00:00:00");
  h.Exec("update help set id=? where id=?", {Int(0), Int(later)});  // the oldest, last on the page
  h.AdminLogin("admin", {"91"});
  const std::string table = RunUpTo(h, kPage, kTableBlock);
  EXPECT_EQ(ShownIds(table), (std::vector<int>{s.z, s.y, s.x, 0}));
  EXPECT_TRUE(Has(table, "<TD align=\"left\" class=forumRow> > </td>"));  // y: both gone
  EXPECT_TRUE(Has(table, "<TD align=\"left\" class=forumRow> > <a href='index.asp?sortid=" + Str(s.a) +
                             "&typeid=" + Str(s.a1) + "'>注册</a></td>"));  // x: its category gone
  EXPECT_TRUE(Has(RunNext(h, kPagerBlock), "共 4 条信息"));
  EXPECT_TRUE(h.ErrorLog().empty()) << h.ErrorLogTexts().front();
}

// Ticked articles are deleted on a POST before the list is read; a GET deletes nothing.
TEST_P(HelpListTest, BatchDeleteOnAPostOnly) {
  for (const bool post : {true, false}) {
    SCOPED_TRACE(post ? "POST" : "GET");
    PageHarness h(GetParam());
    const Articles s = AddArticles(h);
    const std::string ids = "selAnnounce=" + Str(s.x) + "%2C+" + Str(s.z);
    if (post)
      h.Form(ids);
    else
      h.Query(ids);
    h.AdminLogin("admin", {"91"});
    const std::string table = RunUpTo(h, kPage, kTableBlock);
    EXPECT_EQ(ShownIds(table), (post ? std::vector<int>{s.y} : std::vector<int>{s.z, s.y, s.x}));
    EXPECT_EQ(Rows(h, "help"), post ? 1 : 3);
    EXPECT_EQ(Rows(h, "help_sort"), 2);
  }
  PageHarness h(GetParam());
  const Articles s = AddArticles(h);
  h.Form("selAnnounce=" + Str(s.x) + "%2C+x").AdminLogin("admin", {"91"});
  h.Run(kPage);
  EXPECT_EQ(h.Location(), "/login/chklogin.asp?login=4");
  EXPECT_EQ(Rows(h, "help"), 3);
}

// The demo articles fill two pages; the category options are escaped for display.
TEST_P(HelpListTest, DemoRowsAndCategoryOptions) {
  PageHarness h(GetParam());
  h.AdminLogin("admin", {"91"});
  RunUpTo(h, kPage, 6);
  EXPECT_TRUE(Has(RunNext(h, 8), "<option value='1'>新手入门</option>\r\n"));
  RunNext(h, 10);
  EXPECT_EQ(ShownIds(RunNext(h, kTableBlock)).size(), 20u);
  EXPECT_TRUE(Has(RunNext(h, kPagerBlock), "共 25 条信息"));
  EXPECT_TRUE(h.ErrorLog().empty());

  PageHarness h2(GetParam());
  NoHelpRows(h2);
  const int a = AddCategory(h2, "<b>&</b>");
  h2.AdminLogin("admin", {"91"});
  RunUpTo(h2, kPage, 6);
  EXPECT_EQ(RunNext(h2, 8), "<option value='" + Str(a) + "'>&lt;b&gt;&amp;&lt;/b&gt;</option>\r\n");
}

INSTANTIATE_TEST_SUITE_P(Db, HelpListTest, ado::testing::AllEngines(), ado::testing::EngineName);

}  // namespace
}  // namespace qv::pages
