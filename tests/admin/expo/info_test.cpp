// Page tests of the exhibition-information list (Class46, /admin/expo/info.asp): the category
// filter and the search, the letter-for-letter mark, the icons, a missing category, paging, and
// the deletes before the filter check, on both engines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/admin/expo/expo_fixture.h"

namespace qv::pages {
namespace {

using frame::testing::Engine;
using namespace expo_test;

// Each test builds a fresh page harness, writes its own rows, sets the query or form and the
// administrator code 83, and only then runs the page. RunUpTo runs the blocks in order up to the
// one asked for and gives that block's text, and RunNext goes on from there, so the pager is read
// after the table in the same run. The rows must be in the database before the run starts. Row ids
// are known only after the inserts, so cases name rows by member pointers or by marks that are
// filled in later.
constexpr std::string_view kPage = "Quelvarin.Class46";
// Position of the block that writes the rows, or the no-data text when nothing matches. The pager
// is the very next block, so a test that wants both reads this one first.
constexpr int kTableBlock = 11;
constexpr int kPagerBlock = 12;

class ExpoInfoListTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override { QV_REQUIRE_ENGINE(GetParam()); }
};

// Ids of the common data set. Insertion order makes a the oldest and c the newest, so a full list
// shows c, b, a.
struct Articles {
  int news = 0, guide = 0;  // categories
  int a = 0, b = 0, c = 0;  // a and c in news, b in guide
};
// Empties both tables first, so that exact id lists can be compared, then adds the categories
// before the articles because each article stores a category id. Only a and b contain "air" and
// only b contains "guide", which the filter cases rely on.
Articles AddArticles(PageHarness& h) {
  h.Exec("delete from expoinfo");
  h.Exec("delete from expoinfotype");
  Articles s;
  s.news = AddCategory(h, "新闻");
  s.guide = AddCategory(h, "指南");
  s.a = AddArticle(h, {.title = "Canton Fair opens", .typeid_ = Variant(int32_t{s.news})});
  s.b = AddArticle(h, {.title = "fair guide", .typeid_ = Variant(int32_t{s.guide})});
  s.c = AddArticle(h, {.title = "Autumn show", .typeid_ = Variant(int32_t{s.news})});
  return s;
}

// Both conditions must hold when both are given: "air" alone finds b and a, with the news category
// only a is left, and "guide" within news finds nothing because its one match is in the other
// category.
TEST_P(ExpoInfoListTest, FiltersByCategoryAndTitle) {
  struct Case {
    std::string what;
    bool by_news;
    std::string keywords;
    // Member pointers, since the ids differ by harness and do not exist yet when the table of
    // cases is built. The order is that of the page, newest first.
    std::vector<int Articles::*> shown;
  } cases[] = {
      {"neither", false, "", {&Articles::c, &Articles::b, &Articles::a}},
      {"category", true, "", {&Articles::c, &Articles::a}},
      {"search over all categories", false, "air", {&Articles::b, &Articles::a}},
      {"both", true, "air", {&Articles::a}},
      {"nothing found", true, "guide", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PageHarness h(GetParam());
    const Articles s = AddArticles(h);
    std::string query = "keywords=" + c.keywords;
    if (c.by_news) query += "&typeid=" + Str(s.news);
    h.Query(query).AdminLogin("admin", {"83"});
    const std::string table = RunUpTo(h, kPage, kTableBlock);
    std::vector<int> expected;
    for (auto member : c.shown) expected.push_back(s.*member);
    EXPECT_EQ(ShownIds(table), expected);
    // An empty id list alone would also fit a table with a header and no rows, so the whole text
    // is compared as well.
    if (expected.empty()) {
      EXPECT_EQ(table, kNoData);
    }
    const std::string pager = RunNext(h, kPagerBlock);
    if (!expected.empty()) {
      // The links carry both parameters even when one is empty: the search over all categories
      // gives "info.asp?typeid=&keywords=air&page=1".
      EXPECT_TRUE(
          Has(pager, "info.asp?typeid=" + (c.by_news ? Str(s.news) : "") + "&keywords=" + c.keywords + "&page=1"))
          << pager;
    } else {
      EXPECT_EQ(pager, "");
    }
    EXPECT_TRUE(h.ErrorLog().empty());
  }
}

// The title holds the word in two letter cases, and only the lower-case one is wrapped in the red
// font. The day and month keep their leading zeros, 2008/06/05, and the time is dropped.
TEST_P(ExpoInfoListTest, WritesTheHeaderAndEveryPieceOfARow) {
  PageHarness h(GetParam());
  h.Exec("delete from expoinfo");
  h.Exec("delete from expoinfotype");
  const int cat = AddCategory(h, "展会新闻");
  const int id = AddArticle(h, {.title = "Fair and fair",
                                .typeid_ = Variant(int32_t{cat}),
                                .tj = Variant(int32_t{1}),
                                .picture = Variant("f.jpg"),
                                .date = "2008-06-05 09:00:00"});
  h.Query("keywords=fair").AdminLogin("admin", {"83"});
  const std::string n = Str(id), t = Str(cat);
  const std::string expected =
      "      </td>\r\n"
      "    </tr>\r\n"
      "    <tr height=25 class=bodytitle>\r\n"
      "      <td width=\"60%\" align=\"left\" class=bodytitle><font color=\"ff6600\"><b>信息标题</b></font></td>\r\n"
      "      <td width=\"12%\" align=\"center\" class=bodytitle><font color=\"ff6600\"><b>所属类别</b></font></td>\r\n"
      "      <td width=\"14%\" align=\"center\" class=bodytitle><font color=\"ff6600\"><b>发布日期</b></font></td>\r\n"
      "      <td width=\"7%\" align=\"center\" class=bodytitle><font color=\"ff6600\"><b>修改</b></font></td>\r\n"
      "      <td width=\"7%\" align=\"center\" class=bodytitle><input name=\"submit2\" type='submit' value='删除'></td>\r\n"
      "    </tr>\r\n"
      "    \r\n"
      "    <tr height=\"20\">\r\n"
      "      <td align=\"left\" class=forumRow> <a href=\"editinfo.asp?id=" +
      n +
      "\" target=\"_blank\">"
      "Fair and <font color=red>fair</font></a> "
      "<img src=\"../images/thanx.gif\" alt=\"此条信息已设置推荐,点击修改可重新设置推荐属性！\" width=\"19\" height=\"19\" "
      "align=\"absmiddle\"> "
      "<img src=\"../images/haveimg.gif\" alt=\"包含标题图片：&lt;br&gt;&lt;img src=/UploadFile/f.jpg border=1 width=220 "
      "height=150&gt;\" width=\"12\" height=\"12\" border=\"0\">\r\n"
      "        </td>\r\n"
      "      <td class=forumRow align=\"center\">\r\n"
      "        <a href='info.asp?typeid=" +
      t +
      "'>展会新闻</a></td>\r\n"
      "      <td width=\"113\" align=\"center\" class=forumRow>2008/06/05　</td>\r\n"
      "      <td align=\"center\" class=forumRow><a href=\"editinfo.asp?id=" +
      n +
      "\">修改</a></td>\r\n"
      "      <td width=\"57\" align=\"center\" class=forumRow><input type='checkbox' name='selAnnounce' value='" +
      n +
      "'></td>\r\n"
      "    </tr>\r\n"
      "    ";
  EXPECT_EQ(RunUpTo(h, kPage, kTableBlock), expected);
  EXPECT_TRUE(h.ErrorLog().empty());
}

// A category filter is a number: one that no id can equal lists nothing, on either engine.
TEST_P(ExpoInfoListTest, CategoryFilterThatNoIdEquals) {
  // The loop variable is a copy because the last case is rewritten below: with a news id of 7,
  // "{news}.0" becomes "7.0", which equals the id as a number and so lists both news articles.
  // 99999999999 does not fit in 32 bits and must still give an empty list, not an error.
  for (std::string typeid_ : {"1.5", "99999999999", "-1", "{news}.0"}) {
    SCOPED_TRACE(typeid_);
    PageHarness h(GetParam());
    const Articles s = AddArticles(h);
    const bool same_number = typeid_ == "{news}.0";
    if (same_number) typeid_ = Str(s.news) + ".0";
    h.Query("typeid=" + typeid_).AdminLogin("admin", {"83"});
    const std::string table = RunUpTo(h, kPage, kTableBlock);
    if (same_number) {
      EXPECT_EQ(ShownIds(table), (std::vector<int>{s.c, s.a}));
    } else {
      EXPECT_EQ(table, kNoData);
    }
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty log.
    EXPECT_TRUE(h.ErrorLog().empty()) << h.ErrorLogTexts().front();
  }
}

// The recommend icon for tj 1 only; the picture icon for any picture text but nopicture.gif,
// an empty one included, and none for NULL.
TEST_P(ExpoInfoListTest, Icons) {
  struct Case {
    Variant tj, picture;
    bool recommend, picture_icon;
    std::string name;
  } cases[] = {
      {Variant(int32_t{1}), Variant("nopicture.gif"), true, false, ""},
      {Variant(int32_t{0}), Variant::Null(), false, false, ""},
      {Variant::Null(), Variant(""), false, true, ""},
      {Variant(int32_t{2}), Variant("x.gif"), false, true, "x.gif"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture.Text());
    PageHarness h(GetParam());
    h.Exec("delete from expoinfo");
    // Title and category keep their defaults, leaving tj and picture as the only values that vary
    // between the cases.
    AddArticle(h, {.tj = c.tj, .picture = c.picture});
    h.AdminLogin("admin", {"83"});
    const std::string table = RunUpTo(h, kPage, kTableBlock);
    EXPECT_EQ(Has(table, "thanx.gif"), c.recommend);
    EXPECT_EQ(Has(table, "haveimg.gif"), c.picture_icon);
    if (c.picture_icon) {
      // With an empty picture name the path ends at the folder: "src=/UploadFile/ border=1".
      EXPECT_TRUE(Has(table, "src=/UploadFile/" + c.name + " border=1"));
    }
  }
}

// The mark is letter for letter: a title found only in another letter case is listed unmarked.
TEST_P(ExpoInfoListTest, MarkIsCaseSensitive) {
  PageHarness h(GetParam());
  h.Exec("delete from expoinfo");
  // One of the three words is in lower case, so the row is found whether or not the engine's
  // search ignores case, and the marking can be checked on both.
  AddArticle(h, {.title = "Expo expo EXPO"});
  h.Query("keywords=expo").AdminLogin("admin", {"83"});
  const std::string table = RunUpTo(h, kPage, kTableBlock);
  EXPECT_TRUE(Has(table, ">Expo <font color=red>expo</font> EXPO</a>")) << table;
  if (GetParam() == Engine::SQLite) {
    // SQLite's LIKE ignores ASCII case: a title with the word only in capitals is listed unmarked.
    PageHarness h2(GetParam());
    h2.Exec("delete from expoinfo");
    AddArticle(h2, {.title = "EXPO"});
    h2.Query("keywords=expo").AdminLogin("admin", {"83"});
    EXPECT_TRUE(Has(RunUpTo(h2, kPage, kTableBlock), ">EXPO</a>"));
  }
}

// A category deleted since leaves the cell empty; the later rows and the pager follow.
TEST_P(ExpoInfoListTest, MissingCategoryLeavesItsCellEmpty) {
  PageHarness h(GetParam());
  const Articles s = AddArticles(h);
  // Removed only after the articles are in, which leaves b pointing at an id that no category has.
  h.Exec("delete from expoinfotype where id=?", {Variant(int32_t{s.guide})});
  h.AdminLogin("admin", {"83"});
  const std::string table = RunUpTo(h, kPage, kTableBlock);
  EXPECT_EQ(ShownIds(table), (std::vector<int>{s.c, s.b, s.a}));
  // The complete empty cell is matched, so a link with no text would not count. It must occur
  // once, for b, while the two news rows keep their links.
  EXPECT_EQ(Count(table, "<td class=forumRow align=\"center\">\r\n        </td>"), 1);
  EXPECT_EQ(Count(table, "<a href='info.asp?typeid=" + Str(s.news) + "'>新闻</a>"), 2);
  EXPECT_TRUE(Has(RunNext(h, kPagerBlock), "共 3 条信息"));
  EXPECT_TRUE(h.ErrorLog().empty()) << h.ErrorLogTexts().front();
}

TEST_P(ExpoInfoListTest, PagesOfTwenty) {
  PageHarness h(GetParam());
  h.Exec("delete from expoinfo");
  std::vector<int> ids;
  // One more than a page holds, so page 2 has a single row, the first one added. The articles take
  // the default category id 1, which is why typeid=1 keeps all 21.
  for (int k = 0; k < 21; ++k) ids.push_back(AddArticle(h, {.title = "资讯 " + Str(k)}));
  h.Query("page=2&typeid=1").AdminLogin("admin", {"83"});
  EXPECT_EQ(ShownIds(RunUpTo(h, kPage, kTableBlock)), std::vector<int>{ids.front()});
  EXPECT_TRUE(Has(RunNext(h, kPagerBlock), " <a href=info.asp?typeid=1&keywords=&page=1>[1]</a> "));
}

// The deletes come first; a category filter that is no number is refused after them, and a
// malformed id list deletes nothing.
TEST_P(ExpoInfoListTest, DeletesThenChecksTheFilter) {
  struct Case {
    // The values are form-encoded: "%2C+" is a comma and a space between two ids, and a lone "+"
    // is a space, which counts as a filter that is not a number.
    std::string form;  // {a} and {b} stand for two article ids
    bool a_deleted, b_deleted;
    std::string location;
  } cases[] = {
      {"selAnnounce={a}", true, false, ""},
      {"selAnnounce={a}%2C+{b}&typeid=abc", true, true, "/login/chklogin.asp?login=4"},
      {"selAnnounce={b}&typeid=+", false, true, "/login/chklogin.asp?login=4"},
      {"selAnnounce={a}%2C+abc&typeid=1", false, false, "/login/chklogin.asp?login=4"},
      {"selAnnounce=99999", false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    PageHarness h(GetParam());
    const Articles s = AddArticles(h);
    std::string form = c.form;
    for (auto [mark, id] : {std::pair{"{a}", s.a}, std::pair{"{b}", s.b}}) {
      // Both marks are three characters long, hence the fixed length. A form without the mark is
      // left as it is.
      if (size_t at = form.find(mark); at != std::string::npos) form.replace(at, 3, Str(id));
    }
    h.Form(form).AdminLogin("admin", {"83"});
    const std::string table = RunUpTo(h, kPage, kTableBlock);
    // The database is checked in the refused cases too, since the redirect alone does not tell
    // whether the delete had already run.
    EXPECT_EQ(!ArticleExists(h, s.a), c.a_deleted);
    EXPECT_EQ(!ArticleExists(h, s.b), c.b_deleted);
    EXPECT_EQ(h.Location(), c.location);
    if (c.location.empty()) {
      // The list shows what is left after the deletes.
      EXPECT_EQ(Has(table, "value='" + Str(s.a) + "'"), !c.a_deleted);
    }
    EXPECT_TRUE(h.ErrorLog().empty());
  }
}

// The category options: every category shown as text, in the database's order, none selected.
TEST_P(ExpoInfoListTest, CategoryOptions) {
  PageHarness h(GetParam());
  h.Exec("delete from expoinfotype");
  const int a = AddCategory(h, "展馆<介绍>\"><img src=x onerror=alert(1)>");
  const int b = AddCategory(h, "O'Neil");
  h.AdminLogin("admin", {"83"});
  RunUpTo(h, kPage, 7);
  // The options are written in block 8, well before the table, so the run stops just short of it
  // to get their text alone.
  const std::string options = RunNext(h, 8);
  EXPECT_TRUE(Has(options, "<option value='" + Str(a) +
                               "'>展馆&lt;介绍&gt;&quot;&gt;&lt;img src=x onerror=alert(1)&gt;</option>\r\n"));
  EXPECT_TRUE(Has(options, "<option value='" + Str(b) + "'>O'Neil</option>\r\n"));
  // The closing tags do not match "<option", so this counts options and shows that no row besides
  // the two added is listed.
  EXPECT_EQ(Count(options, "<option"), 2);
  EXPECT_FALSE(Has(options, "selected"));
}

// A GET with ticked ids deletes nothing.
TEST_P(ExpoInfoListTest, GetDeletesNothing) {
  PageHarness h(GetParam());
  const Articles s = AddArticles(h);
  // The same field as in the delete cases but sent in the query string, so the way it is sent is
  // what makes the difference. The id is valid and would be deleted from a form.
  h.Query("selAnnounce=" + Str(s.a)).AdminLogin("admin", {"83"});
  EXPECT_EQ(ShownIds(RunUpTo(h, kPage, kTableBlock)), (std::vector<int>{s.c, s.b, s.a}));
  EXPECT_TRUE(ArticleExists(h, s.a));
}

// Runs every test above once for each engine, with the engine's name in the test name.
INSTANTIATE_TEST_SUITE_P(Db, ExpoInfoListTest, ado::testing::AllEngines(), ado::testing::EngineName);

}  // namespace
}  // namespace qv::pages
