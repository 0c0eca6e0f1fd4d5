// Page tests of the about-us list (Class10, /admin/about/index.asp): the row markup, paging,
// type filter and title search, the per-type permissions and the batch delete, on both engines.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/vb/functions.h"
#include "tests/support/harness.h"

namespace qv::pages {
namespace {

using frame::testing::Engine;
using frame::testing::PageHarness;
using vb::Variant;

constexpr std::string_view kList = "Quelvarin.Class10";
const std::vector<std::string> kAllCodes = {"03", "04", "05"};

// Replaces the demo entries by the given ones (id, title, type, tj, date as ISO text).
struct Entry {
  int id;
  Variant title;
  int type;
  int tj;
  std::string date = "2008-05-01 10:00:00";
};
void SetEntries(PageHarness& h, const std::vector<Entry>& entries) {
  h.Exec("delete from Qv_tarvoni_about");
  for (const Entry& e : entries) {
    h.Exec("insert into Qv_tarvoni_about (id, title, typeid, tj, dateandtime) values (?,?,?,?,?)",
           {Variant(e.id), e.title, Variant(e.type), Variant(e.tj), Variant(vb::CDate(Variant(e.date)))});
  }
}
// `count` entries of type 1 with ids 1..count and titles "条目<id>".
void NumberedEntries(PageHarness& h, int count) {
  std::vector<Entry> entries;
  for (int id = 1; id <= count; ++id) entries.push_back({id, Variant("条目" + std::to_string(id)), 1, 0});
  SetEntries(h, entries);
}

// Creates the list and runs its blocks up to and including `last`; returns what block `last`
// itself wrote (empty when the page stopped before it).
std::string RunUpTo(PageHarness& h, int last) {
  h.Create(kList);
  std::string before;
  for (const frame::Block& b : h.Page().page_class().blocks()) {
    if (b.number > last || h.Ended()) break;
    before = h.Body();
    if (!h.RunBlock(b.number)) return "";
  }
  return h.Body().substr(before.size());
}

// Runs the next block `n` of the created page; returns what it wrote.
std::string RunNext(PageHarness& h, int n) {
  const size_t before = h.Body().size();
  h.RunBlock(n);
  return h.Body().substr(before);
}

// The ids of the ticked-box column, in the order the rows show them.
std::vector<int> ShownIds(const std::string& rows) {
  constexpr std::string_view kBox = "name='selAnnounce' value='";
  std::vector<int> ids;
  for (size_t p = rows.find(kBox); p != std::string::npos; p = rows.find(kBox, p + 1)) {
    ids.push_back(std::stoi(rows.substr(p + kBox.size())));
  }
  return ids;
}

int Count(const std::string& text, std::string_view what) {
  int n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + what.size())) ++n;
  return n;
}
bool EntryExists(PageHarness& h, int id) {
  return !h.Scalar("select id from Qv_tarvoni_about where id=?", {Variant(id)}).is_empty();
}

class AboutListTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override { QV_REQUIRE_ENGINE(GetParam()); }
};

// The header and every piece of a row, including a NULL title and a type without a row, which
// must not stop the rows after them.
TEST_P(AboutListTest, WritesTheTableAndKeepsGoingPastIncompleteRows) {
  PageHarness h(GetParam());
  SetEntries(h, {{1, Variant("联系我们"), 2, 0, "2008-12-09 08:00:00"},
                 {2, Variant::Null(), 99, 0, "2008-06-01 09:00:00"},
                 {3, Variant("公司简介"), 1, 1, "2008-05-01 10:00:00"}});
  h.AdminLogin("admin", kAllCodes);
  const std::string table = RunUpTo(h, 11);

  // The header: each piece followed by a line break except the last.
  const std::string_view header[] = {
      "      </td>",
      "    </tr>",
      "    <tr height=25 class=bodytitle>",
      "      <td width=\"60%\" align=\"left\" class=bodytitle><font color=\"ff6600\"><b>信息标题</b></font></td>",
      "      <td width=\"12%\" align=\"center\" class=bodytitle><font color=\"ff6600\"><b>所属类别</b></font></td>",
      "      <td width=\"14%\" align=\"center\" class=bodytitle><font color=\"ff6600\"><b>发布日期</b></font></td>",
      "      <td width=\"7%\" align=\"center\" class=bodytitle><font color=\"ff6600\"><b>修改</b></font></td>",
      "      <td width=\"7%\" align=\"center\" class=bodytitle><input name=\"submit2\" type='submit' value='删除'></td>",
      "    </tr>",
      "    ",
  };
  std::string expected;
  for (std::string_view piece : header) expected += std::string(piece) + (piece == "    " ? "" : "\r\n");
  // One row, piece by piece: `type_link` is the type cell's link ("" for a type without a row).
  auto row = [](const std::string& id, const std::string& title, bool recommended, const std::string& type_link,
                const std::string& date) {
    std::string r = "\r\n    <tr height=\"20\">\r\n";
    r += "      <td align=\"left\" class=forumRow> <a href=\"/about/about.asp?id=" + id + "\" target=\"_blank\">" +
         title + "</a> ";
    if (recommended) {
      r += "<img src=\"../images/thanx.gif\" alt=\"此条信息已设置推荐,点击修改可重新设置推荐属性！\" width=\"19\" "
           "height=\"19\" align=\"absmiddle\">";
    }
    r += " </td>\r\n";
    r += "      <td class=forumRow align=\"center\">\r\n        " + type_link + "</td>\r\n";
    r += "      <td width=\"113\" align=\"center\" class=forumRow>" + date + "　</td>\r\n";
    r += "      <td align=\"center\" class=forumRow><a href=\"edit.asp?id=" + id + "\">修改</a></td>\r\n";
    r +=
        "      <td width=\"57\" align=\"center\" class=forumRow><input type='checkbox' name='selAnnounce' value='" +
        id + "'></td>\r\n";
    r += "    </tr>\r\n    ";
    return r;
  };
  expected += row("3", "公司简介", true, "<a href='index.asp?action=1'>关于我们</a>", "2008/05/01");
  expected += row("2", "", false, "", "2008/06/01");  // NULL title, type 99 has no row
  expected += row("1", "联系我们", false, "<a href='index.asp?action=2'>服务条款</a>", "2008/12/09");
  EXPECT_EQ(table, expected);
  EXPECT_TRUE(h.ErrorLog().empty()) << h.ErrorLogTexts().front();
}

// Rows whose types come back (a known type, one without a row, another, one with an empty name and
// a name to escape, in turn): every row's type cell as the first row of its type had it.
TEST_P(AboutListTest, TypeCellsOfRowsWhoseTypesComeBackInTurn) {
  PageHarness h(GetParam());
  h.Exec("insert into Qv_tarvoni_about_class (id, type) values (7, ''), (8, '<b>&')");
  const int types[] = {1, 99, 2, 7, 8};
  const std::map<int, std::string> cells = {
      {1, "<a href='index.asp?action=1'>关于我们</a>"},       {99, ""},
      {2, "<a href='index.asp?action=2'>服务条款</a>"},       {7, "<a href='index.asp?action=7'></a>"},
      {8, "<a href='index.asp?action=8'>&lt;b&gt;&amp;</a>"},
  };
  std::vector<Entry> entries;
  std::vector<std::string> expected;  // the type cells, highest id first
  for (int id = 1; id <= 15; ++id) {
    const int type = types[(15 - id) % 5];
    entries.push_back({id, Variant("条目" + std::to_string(id)), type, 0});
    expected.push_back(cells.at(type));
  }
  std::reverse(expected.begin(), expected.end());
  SetEntries(h, entries);
  h.AdminLogin("admin", kAllCodes);
  const std::string table = RunUpTo(h, 11);
  constexpr std::string_view kCell = "<td class=forumRow align=\"center\">\r\n        ";
  std::vector<std::string> shown;
  for (size_t p = table.find(kCell); p != std::string::npos; p = table.find(kCell, p)) {
    p += kCell.size();
    shown.push_back(table.substr(p, table.find("</td>", p) - p));
  }
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(Count(table, "name='selAnnounce'"), 15);
  EXPECT_TRUE(h.ErrorLog().empty());
}

// A row whose read fails part way (its column gone) has written what it wrote before the read and
// nothing after it; the block fails there.
TEST_P(AboutListTest, ARowFailingPartWayKeepsWhatItWroteBeforeTheFailure) {
  const std::string start =
      "\r\n    <tr height=\"20\">\r\n      <td align=\"left\" class=forumRow> <a href=\"/about/about.asp?id=3\" "
      "target=\"_blank\">公司简介</a> ";
  struct Case {
    std::string column, row;
  } cases[] = {
      {"tj", start},
      {"dateandtime",
       start + "<img src=\"../images/thanx.gif\" alt=\"此条信息已设置推荐,点击修改可重新设置推荐属性！\" "
               "width=\"19\" height=\"19\" align=\"absmiddle\"> </td>\r\n      <td class=forumRow "
               "align=\"center\">\r\n        <a href='index.asp?action=1'>关于我们</a></td>\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    PageHarness h(GetParam());
    SetEntries(h, {{3, Variant("公司简介"), 1, 1, "2008-05-01 10:00:00"}});
    h.Exec("alter table Qv_tarvoni_about rename column " + c.column + " to " + c.column + "_gone");
    h.AdminLogin("admin", kAllCodes);
    RunUpTo(h, 10);
    const std::string table = RunNext(h, 11);
    const size_t row = table.find("\r\n    <tr height=\"20\">");
    ASSERT_NE(row, std::string::npos) << table;
    EXPECT_EQ(table.substr(row), c.row);
    EXPECT_FALSE(h.ErrorLog().empty());
  }
}

TEST_P(AboutListTest, TypeOptionsAndSearchWordBlocks) {
  PageHarness h(GetParam());
  h.Query("keywords=%3Cb%3E").AdminLogin("admin", kAllCodes);
  EXPECT_EQ(RunUpTo(h, 7), "&lt;b&gt;");  // the search box gets the encoded word
  EXPECT_EQ(RunNext(h, 8), "<option value='1'>关于我们</option>\r\n<option value='2'>服务条款</option>\r\n"
                           "<option value='3'>帮助说明</option>\r\n<option value='4'>合作伙伴</option>\r\n");
  EXPECT_TRUE(h.ErrorLog().empty());
}

TEST_P(AboutListTest, EmptyListWritesTheNoDataMessageAndNoPager) {
  PageHarness h(GetParam());
  h.Query("action=7").AdminLogin("admin", {"99"});  // type 7 needs the login only
  EXPECT_EQ(RunUpTo(h, 11), "<br><br><div align='center'>暂无数据信息</div><br><br>");
  EXPECT_EQ(RunNext(h, 12), "");
  EXPECT_TRUE(h.ErrorLog().empty());
}

// Paging over 45 entries, 20 a page, highest id first.
TEST_P(AboutListTest, PagesTwentyEntriesAtATime) {
  struct Case {
    std::string query;
    int first_id;
    int rows;
    std::string totals;
  } cases[] = {
      {"", 45, 20, "共 45 条信息 当前显示第 1 - 20 条 每页 20 条信息 共 3 页"},
      {"page=2", 25, 20, "共 45 条信息 当前显示第 21 - 40 条 每页 20 条信息 共 3 页"},
      {"page=3", 5, 5, "共 45 条信息 当前显示第 41 - 45 条 每页 20 条信息 共 3 页"},
      {"page=9", 45, 20, "共 45 条信息 当前显示第 1 - 20 条 每页 20 条信息 共 3 页"},  // past the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    PageHarness h(GetParam());
    NumberedEntries(h, 45);
    h.Query(c.query).AdminLogin("admin", kAllCodes);
    const std::string rows = RunUpTo(h, 11);
    const std::vector<int> ids = ShownIds(rows);
    ASSERT_EQ(static_cast<int>(ids.size()), c.rows);
    EXPECT_EQ(ids.front(), c.first_id);
    EXPECT_EQ(ids.back(), c.first_id - c.rows + 1);
    EXPECT_NE(RunNext(h, 12).find(c.totals), std::string::npos);
    EXPECT_TRUE(h.ErrorLog().empty());
  }
}

// The type filter and the title search, alone and together: the rows, the query and the mark.
TEST_P(AboutListTest, FiltersByTypeAndSearchesTitles) {
  struct Case {
    std::string query;
    std::string sql;
    std::vector<int> ids;  // in the order shown
  } cases[] = {
      {"", "select * from Qv_tarvoni_about order by id desc", {5, 4, 3, 2, 1}},
      {"action=2", "select * from Qv_tarvoni_about where typeid=? order by id desc", {4, 2}},
      {"keywords=%E5%85%AC%E5%91%8A",
       "select * from Qv_tarvoni_about where title like ? order by id desc",
       {5, 2}},
      {"action=2&keywords=%E5%85%AC%E5%91%8A",
       "select * from Qv_tarvoni_about where typeid=? and title like ? order by id desc",
       {2}},
      {"action=%2002%20", "select * from Qv_tarvoni_about where typeid=? order by id desc", {4, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    PageHarness h(GetParam());
    SetEntries(h, {{1, Variant("公司简介"), 1, 0},
                   {2, Variant("网站公告"), 2, 0},
                   {3, Variant("联系我们"), 3, 0},
                   {4, Variant("服务条款"), 2, 0},
                   {5, Variant("公告：新版上线"), 1, 0}});
    h.Query(c.query).AdminLogin("admin", kAllCodes);
    const std::string rows = RunUpTo(h, 11);
    EXPECT_EQ(h.FieldValue("sql").Text(), c.sql);
    EXPECT_EQ(ShownIds(rows), c.ids);
    EXPECT_TRUE(h.ErrorLog().empty());
  }
}

TEST_P(AboutListTest, MarksTheSearchWordCaseSensitively) {
  PageHarness h(GetParam());
  SetEntries(h, {{1, Variant("Net and net"), 1, 0}, {2, Variant("Net&lt;2&gt; Net"), 1, 0}});
  h.Query("keywords=Net").AdminLogin("admin", kAllCodes);
  const std::string rows = RunUpTo(h, 11);
  EXPECT_NE(rows.find("target=\"_blank\"><font color=red>Net</font> and net</a>"), std::string::npos);
  EXPECT_NE(rows.find("target=\"_blank\"><font color=red>Net</font>&lt;2&gt; <font color=red>Net</font></a>"),
            std::string::npos);
}

// Every pager link repeats the filter and the search word, URL-encoded.
TEST_P(AboutListTest, PagerLinksCarryTheFilterAndTheWord) {
  PageHarness h(GetParam());
  SetEntries(h, {{1, Variant("网站公告"), 2, 0}});
  h.Query("action=2&keywords=%E5%85%AC%E5%91%8A").AdminLogin("admin", kAllCodes);
  const std::string pager = RunUpTo(h, 12);
  EXPECT_NE(pager.find("<option value='index.asp?action=2&keywords=%E5%85%AC%E5%91%8A&page=1'selected>1</option>"),
            std::string::npos)
      << pager;
}

// A search word holding one of the guard's words: the guard's line, then the list all the same.
TEST_P(AboutListTest, GuardWordInTheSearchStillSearches) {
  PageHarness h(GetParam());
  SetEntries(h, {{1, Variant("brand news"), 1, 0}, {2, Variant("other"), 1, 0}});
  h.Query("keywords=brand").AdminLogin("admin", kAllCodes);
  const auto outcome = h.Run(kList);
  EXPECT_FALSE(outcome.aborted);
  EXPECT_EQ(h.Body().rfind("请勿输入非法字符！", 0), 0u);
  EXPECT_EQ(ShownIds(h.Body()), std::vector<int>{1});
  EXPECT_NE(h.Body().find("<font color=red>brand</font> news"), std::string::npos);
}

TEST_P(AboutListTest, RefusesVisitorsWithoutTheLogin) {
  PageHarness h(GetParam());
  const auto outcome = h.Run(kList);
  EXPECT_EQ(outcome.blocks_run, std::vector<int>{1});
  EXPECT_EQ(h.Body(), "<script language='javascript'>this.location.href='../login.asp';</SCRIPT>");
}

// Types 1 to 3 each need their own code, compared after reading the filter as a number; a
// refused request deletes none of the ticked entries.
TEST_P(AboutListTest, TypeFilterPermissions) {
  struct Case {
    std::string action;
    std::vector<std::string> codes;
    std::string location;  // "" when the list is shown
  } cases[] = {
      {"1", {"04", "05"}, "../err.asp"},
      {"2", {"03", "05"}, "../err.asp"},
      {"3", {"03", "04"}, "../err.asp"},
      {"01", {"04", "05"}, "../err.asp"},
      {"+1+", {"04", "05"}, "../err.asp"},
      {"1", {"03"}, ""},
      {"2", {"04"}, ""},
      {"3", {"05"}, ""},
      {"7", {"99"}, ""},
      {"", {"99"}, ""},
      {"abc", {"03", "04", "05"}, "/login/chklogin.asp?login=4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("action=" + c.action);
    PageHarness h(GetParam());
    h.Query("action=" + c.action).Form("selAnnounce=8").AdminLogin("admin", c.codes);
    const auto outcome = h.Run(kList);
    EXPECT_EQ(h.Location(), c.location);
    if (!c.location.empty()) {
      EXPECT_TRUE(outcome.aborted);
      EXPECT_EQ(outcome.blocks_run.back(), 6);
      EXPECT_TRUE(EntryExists(h, 8));
    } else {
      EXPECT_EQ(outcome.blocks_run.back(), 14);
    }
    EXPECT_TRUE(h.ErrorLog().empty());
  }
}

TEST_P(AboutListTest, BatchDeleteRemovesTheTickedEntriesBeforeListing) {
  PageHarness h(GetParam());
  NumberedEntries(h, 10);
  h.Form("selAnnounce=3%2C+5%2C+9").AdminLogin("admin", kAllCodes);
  h.Run(kList);
  for (int id : {3, 5, 9}) EXPECT_FALSE(EntryExists(h, id)) << id;
  for (int id : {1, 2, 4, 6, 7, 8, 10}) EXPECT_TRUE(EntryExists(h, id)) << id;
  EXPECT_EQ(ShownIds(h.Body()), (std::vector<int>{10, 8, 7, 6, 4, 2, 1}));
  EXPECT_TRUE(h.ErrorLog().empty());
}

TEST_P(AboutListTest, MalformedIdListDeletesNothing) {
  for (std::string ids : {"3%2C+abc", "3%2C+5x", "abc"}) {
    SCOPED_TRACE(ids);
    PageHarness h(GetParam());
    NumberedEntries(h, 5);
    h.Form("selAnnounce=" + ids).AdminLogin("admin", kAllCodes);
    const auto outcome = h.Run(kList);
    EXPECT_TRUE(outcome.aborted);
    EXPECT_EQ(h.Location(), "/login/chklogin.asp?login=4");
    EXPECT_EQ(vb::CLng(h.Scalar("select count(*) from Qv_tarvoni_about")), 5);
  }
}

// A delete the database refuses says so, is logged, and the batch goes on.
TEST_P(AboutListTest, FailedDeleteIsReportedAndTheBatchGoesOn) {
  PageHarness h(GetParam());
  NumberedEntries(h, 5);
  // Entry 4 is referenced by a row of another table, so the database refuses its delete.
  h.Exec("create table about_ref (about_id integer references Qv_tarvoni_about (id))");
  h.Exec("insert into about_ref (about_id) values (4)");
  h.Form("selAnnounce=3%2C+4%2C+5").AdminLogin("admin", kAllCodes);
  h.Run(kList);
  EXPECT_EQ(Count(h.Body(), "删 除 失 败 !<br>"), 1);
  EXPECT_FALSE(EntryExists(h, 3));
  EXPECT_TRUE(EntryExists(h, 4));
  EXPECT_FALSE(EntryExists(h, 5));
  const std::vector<std::string> log = h.ErrorLogTexts();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(log[0].starts_with("\\admin\\about\\index.asp, deleteannounce: ")) << log[0];
}

INSTANTIATE_TEST_SUITE_P(Db, AboutListTest, ado::testing::AllEngines(), ado::testing::EngineName);

}  // namespace
}  // namespace qv::pages
