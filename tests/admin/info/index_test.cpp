// Page tests of the news list (Class75, /admin/info/index.asp) on both engines: the type filter
// and the search, the rows whole, the icons, the letter-for-letter mark, an item without a type
// row, paging with the filter and word in the pager, the deletes before the filter check, the
// strict id list, and the type options with their log lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/admin/info/news_list_fixture.h"

namespace qv::pages {
namespace {

using frame::testing::Engine;
using namespace news_admin_test;

constexpr int kTableBlock = 11;
constexpr int kPagerBlock = 12;
const std::string kMalformed = "/login/chklogin.asp?login=4";

class NewsAdminListTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override { QV_REQUIRE_ENGINE(GetParam()); }
};

// Types 1 (行业) and 2 (企业); items 11 and 13 of type 1, 12 of type 2.
void AddThreeItems(PageHarness& h) {
  ClearNews(h);
  AddType(h, 1, "行业");
  AddType(h, 2, "企业");
  AddItem(h, {.newsid = 11, .typeid_ = Variant(int32_t{1}), .title = "Steel fair opens"});
  AddItem(h, {.newsid = 12, .typeid_ = Variant(int32_t{2}), .title = "fair results"});
  AddItem(h, {.newsid = 13, .typeid_ = Variant(int32_t{1}), .title = "Price report"});
}

TEST_P(NewsAdminListTest, FiltersByTypeAndTitle) {
  struct Case {
    std::string query;
    std::vector<int> shown;
    std::string pager_link;  // "" when the pager writes nothing
  } cases[] = {
      {"", {13, 12, 11}, "index.asp?typeid=&keywords=&page=1"},
      {"typeid=1", {13, 11}, "index.asp?typeid=1&keywords=&page=1"},
      {"keywords=fair", {12, 11}, "index.asp?typeid=&keywords=fair&page=1"},
      {"typeid=1&keywords=fair", {11}, "index.asp?typeid=1&keywords=fair&page=1"},
      {"typeid=2&keywords=Price", {}, ""},
      {"keywords=+++", {13, 12, 11}, "index.asp?typeid=&keywords=+++&page=1"},  // blanks are no search
      {"typeid=0", {}, ""},  // a filter like any other: no item has type 0 here
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    PageHarness h(GetParam());
    AddThreeItems(h);
    h.Query(c.query).AdminLogin("admin", {"61"});
    const std::string table = RunUpTo(h, kNewsList, kTableBlock);
    EXPECT_EQ(ShownIds(table), c.shown);
    if (c.shown.empty()) {
      EXPECT_EQ(table, kNoData);
    }
    const std::string pager = RunNext(h, kPagerBlock);
    if (c.pager_link.empty()) {
      EXPECT_EQ(pager, "");
    } else {
      EXPECT_TRUE(Has(pager, "<option value='" + c.pager_link + "'selected>1</option>")) << pager;
    }
    EXPECT_TRUE(h.ErrorLog().empty()) << h.ErrorLogTexts().front();
  }
}

// The header, then one row with every piece: the marked title, one recommend icon for two marks,
// the picture icon, the type link, the date, the edit link and the tick box.
TEST_P(NewsAdminListTest, WritesTheHeaderAndARowWhole) {
  PageHarness h(GetParam());
  ClearNews(h);
  AddType(h, 4, "展会报道");
  AddItem(h, {.newsid = 25,
              .typeid_ = Variant(int32_t{4}),
              .title = "Fair and fair",
              .picture = Variant("p1.jpg"),
              .tjnews = Variant(int32_t{1}),
              .homehot = Variant(int32_t{1}),
              .date = "2008-06-05 09:00:00"});
  h.Query("keywords=fair").AdminLogin("admin", {"61"});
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
      "    "
      "\r\n"
      "    <tr height=\"20\">\r\n"
      "      <td align=\"left\" class=forumRow> <a href=\"edit.asp?newsid=25\" target=\"_blank\">"
      "Fair and <font color=red>fair</font></a> "
      "<img src=\"../images/thanx.gif\" alt=\"此条信息已设置推荐,点击修改可重新设置推荐属性！\" width=\"19\" "
      "height=\"19\" align=\"absmiddle\"> "
      "<img src=\"../images/haveimg.gif\" alt=\"此条信息为图片标题：&lt;br&gt;&lt;img src=/UploadFile/p1.jpg "
      "border=1 width=220 height=150&gt;\" width=\"12\" height=\"12\" border=\"0\">\r\n"
      "        </td>\r\n"
      "      <td class=forumRow align=\"center\">\r\n"
      "        <a href='index.asp?typeid=4'>展会报道 类</a></td>\r\n"
      "      <td width=\"113\" align=\"center\" class=forumRow>2008/06/05\u3000</td>\r\n"
      "      <td align=\"center\" class=forumRow><a href=\"edit.asp?newsid=25\">修改</a></td>\r\n"
      "      <td width=\"57\" align=\"center\" class=forumRow><input type='checkbox' name='selAnnounce' "
      "value='25'></td>\r\n"
      "    </tr>\r\n"
      "    ";
  EXPECT_EQ(RunUpTo(h, kNewsList, kTableBlock), expected);
  EXPECT_TRUE(h.ErrorLog().empty());
}

// One recommend icon when any of the four marks is 1 (2, -1 and NULL do not count); the picture
// icon for any picture but NULL and "nopicture.gif", the empty text included.
TEST_P(NewsAdminListTest, Icons) {
  const Variant one(int32_t{1}), two(int32_t{2}), minus(int32_t{-1}), zero(int32_t{0}), null = Variant::Null();
  struct Case {
    std::string what;
    Variant tjnews, tjhome, homepic, homehot, picture;
    bool recommend, picture_icon;
  } cases[] = {
      {"tjnews", one, zero, zero, zero, Variant("nopicture.gif"), true, false},
      {"tjhome", zero, one, zero, zero, null, true, false},
      {"homepic", null, null, one, null, Variant(""), true, true},
      {"homehot and tjnews", one, zero, zero, one, Variant("a.gif"), true, true},
      {"2 and -1", two, minus, two, minus, Variant("nopicture.gif"), false, false},
      {"all NULL", null, null, null, null, null, false, false},
      {"all 0", zero, zero, zero, zero, Variant("b.png"), false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PageHarness h(GetParam());
    ClearNews(h);
    AddItem(h, {.newsid = 3,
                .picture = c.picture,
                .tjnews = c.tjnews,
                .tjhome = c.tjhome,
                .homepic = c.homepic,
                .homehot = c.homehot});
    h.AdminLogin("admin", {"61"});
    const std::string table = RunUpTo(h, kNewsList, kTableBlock);
    EXPECT_EQ(Count(table, "thanx.gif"), c.recommend ? 1 : 0);
    EXPECT_EQ(Has(table, "haveimg.gif"), c.picture_icon);
    if (c.picture_icon) {
      EXPECT_TRUE(Has(table, "&lt;img src=/UploadFile/" + c.picture.Text() + " border=1")) << table;
    }
  }
}

// The mark is letter for letter, every occurrence; a title that the search found in another
// letter case only is listed unmarked.
TEST_P(NewsAdminListTest, MarkIsCaseSensitive) {
  PageHarness h(GetParam());
  ClearNews(h);
  AddItem(h, {.newsid = 1, .title = "expo Expo expoexpo"});
  AddItem(h, {.newsid = 2, .title = "EXPO"});
  h.Query("keywords=expo").AdminLogin("admin", {"61"});
  const std::string table = RunUpTo(h, kNewsList, kTableBlock);
  EXPECT_TRUE(Has(table,
                  ">"
                  "<font color=red>expo</font> Expo <font color=red>expo</font><font color=red>expo</font></a>"))
      << table;
  EXPECT_TRUE(Has(table, ">EXPO</a>")) << table;
}

// An item whose type has no row (the general type 0, a NULL or a deleted type) gets an empty
// type cell; the rows after it are written and the pager follows.
TEST_P(NewsAdminListTest, ItemWithoutTypeRowBetweenTwoOthers) {
  for (const Variant& orphan : {Variant(int32_t{0}), Variant::Null(), Variant(int32_t{9})}) {
    SCOPED_TRACE(orphan.Text());
    PageHarness h(GetParam());
    ClearNews(h);
    AddType(h, 1, "行业");
    AddItem(h, {.newsid = 1, .typeid_ = Variant(int32_t{1})});
    AddItem(h, {.newsid = 2, .typeid_ = orphan});
    AddItem(h, {.newsid = 3, .typeid_ = Variant(int32_t{1})});
    h.AdminLogin("admin", {"61"});
    const std::string table = RunUpTo(h, kNewsList, kTableBlock);
    EXPECT_EQ(ShownIds(table), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(Count(table, "<td class=forumRow align=\"center\">\r\n        </td>"), 1);
    EXPECT_EQ(Count(table, "<a href='index.asp?typeid=1'>行业 类</a>"), 2);
    EXPECT_TRUE(Has(RunNext(h, kPagerBlock), "共 3 条信息"));
    EXPECT_TRUE(h.ErrorLog().empty()) << h.ErrorLogTexts().front();
  }
}

// A type's name in a row's type cell is shown as text, a reference stored encoded stays one.
TEST_P(NewsAdminListTest, TypeNameInTheRowIsText) {
  PageHarness h(GetParam());
  ClearNews(h);
  AddType(h, 1, "行业&amp;\"><img src=x onerror=alert(1)>");
  AddItem(h, {.newsid = 1, .typeid_ = Variant(int32_t{1})});
  h.AdminLogin("admin", {"61"});
  const std::string table = RunUpTo(h, kNewsList, kTableBlock);
  EXPECT_TRUE(
      Has(table, "<a href='index.asp?typeid=1'>行业&amp;&quot;&gt;&lt;img src=x onerror=alert(1)&gt; 类</a>"))
      << table;
  EXPECT_FALSE(Has(table, "<img src=x"));
}

// The demo's newest item is of the general type 0: the list shows all the demo items.
TEST_P(NewsAdminListTest, DemoItemsAllListed) {
  PageHarness h(GetParam());
  h.AdminLogin("admin", {"61"});
  const std::string table = RunUpTo(h, kNewsList, kTableBlock);
  EXPECT_EQ(static_cast<int64_t>(ShownIds(table).size()), vb::CLng(h.Scalar("select count(*) from news")));
  EXPECT_TRUE(h.ErrorLog().empty()) << h.ErrorLogTexts().front();
}

// 21 matching items: 20 on the first page, one on the second, and the pager links carry the
// filter and the search word (URL-encoded as typed), so that the second page keeps the selection.
TEST_P(NewsAdminListTest, TwentyOneItemsOverTwoPages) {
  PageHarness seed(GetParam());
  auto fill = [](PageHarness& h) {
    ClearNews(h);
    AddType(h, 5, "政策");
    for (int k = 1; k <= 21; ++k)
      AddItem(h, {.newsid = k, .typeid_ = Variant(int32_t{5}), .title = "政策 解读 " + Str(k)});
    AddItem(h, {.newsid = 30, .typeid_ = Variant(int32_t{6}), .title = "政策 解读 other type"});
    AddItem(h, {.newsid = 31, .typeid_ = Variant(int32_t{5}), .title = "without the word"});
  };
  fill(seed);
  seed.Query("typeid=5&keywords=%E6%94%BF%E7%AD%96+%E8%A7%A3%E8%AF%BB").AdminLogin("admin", {"61"});
  const std::string first = RunUpTo(seed, kNewsList, kTableBlock);
  std::vector<int> newest;
  for (int k = 21; k >= 2; --k) newest.push_back(k);
  EXPECT_EQ(ShownIds(first), newest);
  const std::string pager = RunNext(seed, kPagerBlock);
  const std::string second_link = "index.asp?typeid=5&keywords=%E6%94%BF%E7%AD%96+%E8%A7%A3%E8%AF%BB&page=2";
  EXPECT_TRUE(Has(pager, " <a href=" + second_link + ">[2]</a> ")) << pager;

  PageHarness h(GetParam());
  fill(h);
  h.Query(second_link.substr(second_link.find('?') + 1)).AdminLogin("admin", {"61"});
  EXPECT_EQ(ShownIds(RunUpTo(h, kNewsList, kTableBlock)), std::vector<int>{1});
  EXPECT_TRUE(h.ErrorLog().empty());
}

// The deletes of a post come first; a type filter of letters or blanks is refused after them.
// The ticked ids are split at commas, blanks trimmed; any piece that is no whole number refuses
// the whole request before anything is deleted.
TEST_P(NewsAdminListTest, DeletesThenChecksTheTypeFilter) {
  struct Case {
    std::string form;
    std::vector<int> deleted;
    std::string location;
  } cases[] = {
      {"selAnnounce=11", {11}, ""},
      {"selAnnounce=11%2C+13", {11, 13}, ""},
      {"selAnnounce=11%2C13", {}, kMalformed},          // no blank after the comma: not a list of two
      {"selAnnounce=11&selAnnounce=12", {11, 12}, ""},  // two ticked boxes
      {"selAnnounce=12&typeid=abc", {12}, kMalformed},
      {"selAnnounce=12%2C+13&typeid=+++", {12, 13}, kMalformed},
      {"selAnnounce=11%2C+abc", {}, kMalformed},
      {"selAnnounce=11%2C+1.5", {}, kMalformed},
      {"selAnnounce=11%2C%2C13", {}, kMalformed},
      {"selAnnounce=99", {}, ""},
      {"selAnnounce=", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    PageHarness h(GetParam());
    AddThreeItems(h);
    h.Form(c.form).AdminLogin("admin", {"61"});
    const frame::testing::RunOutcome run = h.Run(kNewsList);
    for (int id : {11, 12, 13}) {
      const bool gone = std::find(c.deleted.begin(), c.deleted.end(), id) != c.deleted.end();
      EXPECT_EQ(ItemExists(h, id), !gone) << id;
    }
    EXPECT_EQ(h.Location(), c.location);
    if (c.location.empty()) {
      EXPECT_EQ(ShownIds(h.Body()).size(), 3 - c.deleted.size());
    } else {
      EXPECT_TRUE(run.aborted);
      EXPECT_EQ(run.blocks_run.back(), 6);
    }
    EXPECT_TRUE(h.ErrorLog().empty()) << h.ErrorLogTexts().front();
  }
}

// A GET with ticked ids deletes nothing and is not refused for them.
TEST_P(NewsAdminListTest, GetDeletesNothing) {
  PageHarness h(GetParam());
  AddThreeItems(h);
  h.Query("selAnnounce=11%2C+abc").AdminLogin("admin", {"61"});
  EXPECT_EQ(ShownIds(RunUpTo(h, kNewsList, kTableBlock)), (std::vector<int>{13, 12, 11}));
  EXPECT_EQ(h.Location(), "");
  EXPECT_TRUE(ItemExists(h, 11));
}

// The search box gets the cleaned word (HTML-escaped); the type options every type shown as text,
// in the database's order, none selected.
TEST_P(NewsAdminListTest, SearchBoxAndTypeOptions) {
  PageHarness h(GetParam());
  ClearNews(h);
  AddType(h, 3, "展会<报道>\"><img src=x onerror=alert(1)>");
  AddType(h, 7, "O'Neil");
  h.Query("keywords=%3Cb%3E").AdminLogin("admin", {"61"});
  RunUpTo(h, kNewsList, 6);
  EXPECT_EQ(RunNext(h, 7), "&lt;b&gt;");
  const std::string options = RunNext(h, 8);
  EXPECT_TRUE(
      Has(options,
          "<option value='3'>展会&lt;报道&gt;&quot;&gt;&lt;img src=x onerror=alert(1)&gt; 类信息</option>\r\n"))
      << options;
  EXPECT_TRUE(Has(options, "<option value='7'>O'Neil 类信息</option>\r\n")) << options;
  EXPECT_EQ(Count(options, "<option"), 2);
  EXPECT_FALSE(Has(options, "selected"));
}

// The options block logs under each page that lists it, with that page's path and block number.
TEST_P(NewsAdminListTest, TypeOptionsLogUnderEachPage) {
  struct Case {
    std::string_view page;
    int block;
    std::string prefix;
  } cases[] = {
      {kNewsList, 8, "\\admin\\info\\index.asp, Velmarto8: "},
      {kTypeGrid, 6, "\\admin\\info\\type.asp, Velmarto6: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    PageHarness h(GetParam());
    h.Exec("drop table newstype");
    h.AdminLogin("admin", {"61", "62"});
    RunUpTo(h, c.page, c.block - 1);
    EXPECT_EQ(RunNext(h, c.block), "");
    const auto log = h.ErrorLogTexts();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].rfind(c.prefix, 0), 0u) << log[0];
  }
}

TEST_P(NewsAdminListTest, NeedsCode61) {
  PageHarness h(GetParam());
  AddThreeItems(h);
  h.Form("selAnnounce=11").AdminLogin("admin", {"62"});
  h.Run(kNewsList);
  EXPECT_EQ(h.Location(), "../err.asp");
  EXPECT_TRUE(ItemExists(h, 11));
}

INSTANTIATE_TEST_SUITE_P(Db, NewsAdminListTest, ado::testing::AllEngines(), ado::testing::EngineName);

}  // namespace
}  // namespace qv::pages
