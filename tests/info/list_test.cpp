// Page tests of the news category list (Class393, /info/community/list.asp): the rows and their
// paging, the pager, the four boxes, the title and 7-day count, the static redirect, the id
// check, the categories and positions that write nothing, and the pass-over of failures once a
// list page was asked for, on both engines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/info/news_fixture.h"

namespace qv::pages::news_test {
namespace {

constexpr std::string_view kLogPrefix = "\\info\\community\\list.asp, Velmarto4: ";

const std::string kPagerFrame =
    "</table><br>\r\n"
    "<TABLE width=100% border=0 align=center cellPadding=1 cellSpacing=0 style='BORDER-TOP: "
    "#9C9A9C 1px solid;BORDER-Bottom: #9C9A9C 1px solid'>\r\n"
    "<TBODY>\r\n<TR>\r\n<TD>\r\n"
    "<TABLE cellSpacing=0 cellPadding=4 width=100% border=0>\r\n"
    "<TBODY>\r\n<TR>\r\n"
    "<TD class=s noWrap align=middle><b>\r\n";
const std::string kFrameEnd =
    "</b></TD>\r\n</TR>\r\n</TBODY>\r\n</TABLE></TD>\r\n</TR>\r\n</TBODY>\r\n</TABLE>\r\n";

// The ids of the item links in the list, in the order shown.
std::vector<int> ShownIds(const std::string& body) {
  constexpr std::string_view kLink = "<a href=\"/info/detail/detail.asp?typeid=";
  std::vector<int> ids;
  for (size_t p = body.find(kLink); p != std::string::npos; p = body.find(kLink, p + 1)) {
    const size_t ttid = body.find("&ttid=", p);
    ids.push_back(std::stoi(body.substr(ttid + 6)));
  }
  return ids;
}
std::vector<int> Range(int from, int down_to) {
  std::vector<int> ids;
  for (int id = from; id >= down_to; --id) ids.push_back(id);
  return ids;
}
int Count(const std::string& text, std::string_view what) {
  int n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + what.size())) ++n;
  return n;
}
// The pager: from the block after the frame up to the frame end.
std::string PagerOf(const std::string& body) {
  const size_t from = body.find(kPagerFrame);
  const size_t to = body.find(kFrameEnd);
  if (from == std::string::npos || to == std::string::npos) return "<no pager frame>";
  return body.substr(from + kPagerFrame.size(), to - from - kPagerFrame.size());
}

class NewsListPage : public EngineTest {
 protected:
  // Category 5 "行业" with `items` numbered items, the list template showing the body only.
  void Prepare(PageHarness& h, int items) {
    ClearNews(h);
    AddCategory(h, 5, "行业");
    AddNumberedItems(h, 5, items);
    SetTemplate(h, "info_list", Variant("{Qv_L_BODY}"));
    SetStatic(h, Variant(int32_t{0}), Variant(int32_t{0}));
  }
};

// A category of 45 items: the first page holds the 20 newest with alternating colours, the
// totals line, the pager with page 1 in red and links to 2 and 3, and the select of three pages.
TEST_P(NewsListPage, FirstPageOfItsListWithThePager) {
  PageHarness h(GetParam());
  Prepare(h, 45);
  h.Query("typeid=5");
  const std::string body = RunAfterPrologue(h, kList);

  EXPECT_EQ(ShownIds(body), Range(45, 26));
  EXPECT_EQ(body.rfind("<table width=\"100%\" border=0 cellpadding=4 cellspacing=0 bordercolor=\"#111111\" "
                       "style=\"border-collapse: collapse\">\r\n<tr bgColor=#f9f9f9>\r\n",
                       0),
            0u);
  EXPECT_EQ(Count(body, "<tr bgColor=#f9f9f9>"), 10);
  EXPECT_EQ(Count(body, "<tr bgColor=#ffffff>"), 10);
  EXPECT_NE(body.find("<tr bgColor=#ffffff>\r\n<td width=\"84%\" class=s><IMG src=\"/info/images/"
                      "club_index_15.gif\" width=12 height=14 align=\"absmiddle\">&nbsp;<a href=\"/info/"
                      "detail/detail.asp?typeid=5&ttid=44\" target=_blank>资讯44</a></td>\r\n"
                      "<td width=\"16%\" align=right> <p align=\"left\" class=s>[2008/06/29] </td>\r\n"
                      "</tr>\r\n"),
            std::string::npos);
  EXPECT_EQ(PagerOf(body),
            "<span disabled>【←前5页</span>&nbsp;"
            "<font color=#FF0000>[<b>1</b>]</font>"
            " <a href=\"list.asp?typeid=5&page2=2\">[2]</a> "
            " <a href=\"list.asp?typeid=5&page2=3\">[3]</a> "
            "&nbsp;<span disabled>后5页→】"
            " 直接到第 <select onchange=if(this.options[this.selectedIndex].value!=''){location=this."
            "options[this.selectedIndex].value;}>"
            "<option value=\"list.asp?typeid=5&page2=1\" selected>1</option>"
            "<option value=\"list.asp?typeid=5&page2=2\" >2</option>"
            "<option value=\"list.asp?typeid=5&page2=3\" >3</option>"
            "</select> 页<Br><Br>"
            "&nbsp;&nbsp;共 45 条信息 当前显示第 1 - 20 条 每页 20 条信息 共 3 页");
  EXPECT_TRUE(h.ErrorLog().empty());
  EXPECT_TRUE(h.FieldValue("conn").is_nothing());
}

// "page2" picks the list page; one past the last page, or one that is no page, shows page 1.
TEST_P(NewsListPage, ListPageFromPage2) {
  struct Case {
    std::string page2;
    std::vector<int> ids;
    std::string totals;
  };
  const Case cases[] = {
      {"3", Range(5, 1), "当前显示第 41 - 45 条"},   {"2", Range(25, 6), "当前显示第 21 - 40 条"},
      {"4", Range(45, 26), "当前显示第 1 - 20 条"},  {"0", Range(45, 26), "当前显示第 1 - 20 条"},
      {"-1", Range(45, 26), "当前显示第 1 - 20 条"}, {"abc", Range(45, 26), "当前显示第 1 - 20 条"},
      {"", Range(45, 26), "当前显示第 1 - 20 条"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("page2=" + c.page2);
    PageHarness h(GetParam());
    Prepare(h, 45);
    h.Query("typeid=5&page2=" + c.page2);
    const std::string body = RunAfterPrologue(h, kList);
    EXPECT_EQ(ShownIds(body), c.ids);
    EXPECT_NE(body.find(c.totals), std::string::npos);
    // Every page starts with the first colour.
    EXPECT_NE(body.find("collapse\">\r\n<tr bgColor=#f9f9f9>"), std::string::npos);
    EXPECT_TRUE(h.ErrorLog().empty());
  }
}

// The paging fields the host page may read after the block: page counts with and without a
// remainder, the page asked for only when the list has it, the rows shown and where the
// pager's block counter ends.
TEST_P(NewsListPage, PagingFieldsAfterTheBlock) {
  struct Case {
    int items;
    std::string page2;
    std::string n, tttid, shown, first, last, block_page;
  };
  const Case cases[] = {
      {20, "", "1", "1", "1", "1", "20", "2"},
      {40, "2", "2", "2", "2", "21", "40", "3"},
      {45, "4", "3", "", "1", "1", "20", "4"},  // past the end: page 1, tttid left alone
      {130, "7", "7", "7", "7", "121", "130", "8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.items) + " items, page2=" + c.page2);
    PageHarness h(GetParam());
    Prepare(h, c.items);
    h.Query("typeid=5" + (c.page2.empty() ? std::string() : "&page2=" + c.page2));
    RunAfterPrologue(h, kList);
    EXPECT_EQ(h.FieldValue("totalrec").Text(), std::to_string(c.items));
    EXPECT_EQ(h.FieldValue("n").Text(), c.n);
    EXPECT_EQ(h.FieldValue("mpage2").Text(), c.n);
    EXPECT_EQ(h.FieldValue("totalpage").Text(), c.n);
    EXPECT_EQ(h.FieldValue("tttid").Text(), c.tttid);
    EXPECT_EQ(h.FieldValue("currentPage2").Text(), c.shown);
    EXPECT_EQ(h.FieldValue("gopage").Text(), c.shown);
    EXPECT_EQ(h.FieldValue("Startinfo").Text(), c.first);
    EXPECT_EQ(h.FieldValue("Endinfo").Text(), c.last);
    EXPECT_EQ(h.FieldValue("blockPage").Text(), c.block_page);
    EXPECT_EQ(h.FieldValue("msg_per_page").Text(), "20");
    EXPECT_EQ(h.FieldValue("ttid").Text(), "5");
    EXPECT_EQ(h.FieldValue("ttname").Text(), "行业");
  }
}

// Five page numbers at a time, with links to the blocks before and after.
TEST_P(NewsListPage, PagerShowsFivePagesAtATime) {
  struct Case {
    std::string page2;
    std::string pager_start;
  };
  const Case cases[] = {
      {"7", "<span disabled>【</span><a href=\"list.asp?typeid=5&page2=1\">←前5页</a>&nbsp;"
            " <a href=\"list.asp?typeid=5&page2=6\">[6]</a> "
            "<font color=#FF0000>[<b>7</b>]</font>"
            "&nbsp;<span disabled>后5页→】 直接到第 "},
      {"5", "<span disabled>【←前5页</span>&nbsp;"
            " <a href=\"list.asp?typeid=5&page2=1\">[1]</a> "
            " <a href=\"list.asp?typeid=5&page2=2\">[2]</a> "
            " <a href=\"list.asp?typeid=5&page2=3\">[3]</a> "
            " <a href=\"list.asp?typeid=5&page2=4\">[4]</a> "
            "<font color=#FF0000>[<b>5</b>]</font>"
            "&nbsp;<a href=\"list.asp?typeid=5&page2=6\">后5页→</a><span disabled>】 直接到第 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("page2=" + c.page2);
    PageHarness h(GetParam());
    Prepare(h, 130);
    h.Query("typeid=5&page2=" + c.page2);
    const std::string pager = PagerOf(RunAfterPrologue(h, kList));
    EXPECT_EQ(pager.rfind(c.pager_start, 0), 0u) << pager;
    EXPECT_EQ(Count(pager, "<option "), 7);
    EXPECT_NE(pager.find("<option value=\"list.asp?typeid=5&page2=" + c.page2 + "\" selected>"),
              std::string::npos);
  }
}

// Titles longer than 30 characters are cut to 28 and "..."; picture boxes show 13 characters.
TEST_P(NewsListPage, LongTitlesAreCut) {
  PageHarness h(GetParam());
  Prepare(h, 0);
  const std::string thirty = "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十";
  Item exact;
  exact.newsid = 1;
  exact.category = 5;
  exact.title = Variant(thirty);
  Item longer = exact;
  longer.newsid = 2;
  longer.title = Variant(thirty + "多");
  longer.picture = Variant("p2.jpg");
  longer.homehot = Variant(int32_t{1});
  AddItem(h, exact);
  AddItem(h, longer);
  SetTemplate(h, "info_list", Variant("{Qv_L_BODY}#{Qv_L_PICPT}"));
  h.Query("typeid=5");
  const std::string out = RunAfterPrologue(h, kList);
  EXPECT_NE(out.find("target=_blank>" + thirty + "</a></td>"), std::string::npos);
  EXPECT_NE(out.find("target=_blank>一二三四五六七八九十一二三四五六七八九十一二三四五六七八...</a></td>"),
            std::string::npos);
  EXPECT_NE(out.find("<br><br>一二三四五六七八九十一二三</a></div>"), std::string::npos);
}

// Each box takes the newest matching item; items without a picture never reach the picture
// boxes, and an item whose hot mark is NULL reaches neither of them.
TEST_P(NewsListPage, BoxesShowTheNewestMatchingItem) {
  PageHarness h(GetParam());
  Prepare(h, 0);
  auto add = [&](int id, const char* picture, Variant homehot, int tjnews) {
    Item item;
    item.newsid = id;
    item.category = 5;
    item.title = Variant("资讯" + std::to_string(id));
    item.picture = Variant(picture);
    item.homehot = homehot;
    item.tjnews = Variant(int32_t{tjnews});
    AddItem(h, item);
  };
  add(1, "hot1.jpg", Variant(int32_t{1}), 1);
  add(2, "hot2.jpg", Variant(int32_t{1}), 0);
  add(3, "nopicture.gif", Variant(int32_t{1}), 1);
  add(4, "other4.jpg", Variant(int32_t{0}), 0);
  add(5, "other5.jpg", Variant(int32_t{0}), 0);
  add(6, "nopicture.gif", Variant(int32_t{0}), 0);
  add(7, "null7.jpg", Variant::Null(), 0);
  SetTemplate(h, "info_list", Variant("N={Qv_L_NEW}\nP={Qv_L_PICPT}\nQ={Qv_L_PICTJ}\nH={Qv_L_HOT}"));
  h.Query("typeid=5");
  const std::string out = RunAfterPrologue(h, kList);

  std::string newest = "N=";
  for (int id = 7; id >= 1; --id) {
    newest += "<a href='/info/detail/detail.asp?typeid=5&ttid=" + std::to_string(id) +
              "' target='_blank' class=white><font color='#FFFFFF'>资讯" + std::to_string(id) +
              "</font></a>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;";
  }
  EXPECT_EQ(out, newest + "\nP=<DIV align=center><a href='/info/detail/detail.asp?typeid=5&ttid=2' "
                          "target='_blank' class='s'><img src='/UploadFile/hot2.jpg' width='170' "
                          "height='142' hspace='5' vspace'5' class='porductborder'><br><br>资讯2</a></div>"
                          "\nQ=<DIV align=center><a href='/info/detail/detail.asp?typeid=5&ttid=5' "
                          "target='_blank' class='s'><img src='/UploadFile/other5.jpg' width='170' "
                          "height='142' hspace='5' vspace'5' class='porductborder'><br><br>资讯5</a></div>"
                          "\nH=<a href='/info/detail/detail.asp?typeid=5&ttid=3' target='_blank' "
                          "class=white><FONT class=S1 color=#3D362B>资讯3</font></a>");
}

// The newest box stops at 25 items.
TEST_P(NewsListPage, NewestBoxHoldsAtMost25) {
  PageHarness h(GetParam());
  Prepare(h, 30);
  SetTemplate(h, "info_list", Variant("{Qv_L_NEW}"));
  h.Query("typeid=5");
  const std::string out = RunAfterPrologue(h, kList);
  EXPECT_EQ(Count(out, "class=white><font"), 25);
  EXPECT_NE(out.find("ttid=30'"), std::string::npos);
  EXPECT_EQ(out.find("ttid=5'"), std::string::npos);
}

// A category without items: the message, the empty frame without pager, every box's text for
// no rows, the title and a 7-day count of 0.
TEST_P(NewsListPage, EmptyCategory) {
  PageHarness h(GetParam());
  Prepare(h, 0);
  SetTemplate(h, "info_list",
              Variant("B={Qv_L_BODY}|N={Qv_L_NEW}|P={Qv_L_PICPT}|Q={Qv_L_PICTJ}|H={Qv_L_HOT}|"
                      "T={Qv_L_TITLE}|D={Qv_L_DATE}|Y={Qv_L_TYPID}"));
  h.Query("typeid=5");
  EXPECT_EQ(RunAfterPrologue(h, kList), "B=<br><br><div align='center' class='s'>此类商业资讯信息</div><br>\r\n" +
                                            kPagerFrame + kFrameEnd +
                                            "|N=<font color='#FFFFFF' class=white>此类暂无新增资讯</font>"
                                            "|P= <br><br><font class=\"s\">暂无图片资讯</font>"
                                            "|Q= <br><br><font class=\"s\">此类暂无推荐图片资讯</font>"
                                            "|H= 暂无此栏目推荐资讯|T=行业资讯|D=0|Y=5");
  EXPECT_TRUE(h.ErrorLog().empty());
}

// The 7-day count goes by the clock (the test clock is 2008-07-05 10:30) and the category.
TEST_P(NewsListPage, CountsTheCategorysItemsOfTheLastSevenDays) {
  PageHarness h(GetParam());
  Prepare(h, 0);
  AddCategory(h, 6, "其他");
  auto add = [&](int id, int category, const char* date) {
    Item item;
    item.newsid = id;
    item.category = category;
    item.date = date;
    AddItem(h, item);
  };
  add(1, 5, "2008-07-05 09:00:00");
  add(2, 5, "2008-06-28 11:00:00");
  add(3, 5, "2008-06-28 10:00:00");  // just over seven days
  add(4, 6, "2008-07-04 09:00:00");  // another category
  SetTemplate(h, "info_list", Variant("{Qv_L_DATE}"));
  h.Query("typeid=5");
  EXPECT_EQ(RunAfterPrologue(h, kList), "2");
}

// No such category, or a position past it, writes nothing and logs nothing; positions below 1
// are position 1; a position that is no number takes the error exit.
TEST_P(NewsListPage, CategoriesAndPositionsThatWriteNothing) {
  struct Case {
    std::string query;
    bool shown;
    bool logged;
  };
  const Case cases[] = {
      {"typeid=999", false, false},      {"typeid=5&page=2", false, false},  {"", false, false},
      {"typeid=", false, false},         {"typeid=5&page=abc", false, true}, {"typeid=5&page=0", true, false},
      {"typeid=5&page=-4", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    PageHarness h(GetParam());
    Prepare(h, 3);
    SetTemplate(h, "info_list", Variant("T={Qv_L_TITLE}"));
    h.Query(c.query);
    EXPECT_EQ(RunAfterPrologue(h, kList), c.shown ? "T=行业资讯" : "");
    EXPECT_EQ(LogLinesOf(h, kLogPrefix).size(), c.logged ? 1u : 0u);
    EXPECT_EQ(h.ErrorLog().size(), c.logged ? 1u : 0u);
  }
}

// Without a template row the block stops at its template read: one line, nothing written, the
// template's record set still open in rs.
TEST_P(NewsListPage, NoTemplateRowWritesNothing) {
  PageHarness h(GetParam());
  Prepare(h, 3);
  h.Exec("delete from Qv_pelk_Temp");
  h.Query("typeid=5");
  EXPECT_EQ(RunAfterPrologue(h, kList), "");
  EXPECT_EQ(LogLinesOf(h, kLogPrefix).size(), 1u);
  ASSERT_TRUE(h.FieldValue("rs").is_object());
  EXPECT_EQ(h.FieldValue("rs").As<ado::Recordset>()->State(), ado::adStateOpen);
}

// Only both switches together send the list to its static copy, whatever page is asked for.
TEST_P(NewsListPage, StaticCopyNeedsBothSwitches) {
  struct Case {
    int html_off, sort_off;
    std::string query;
    std::string extension;
    std::string target;  // "" stays dynamic
  };
  const Case cases[] = {
      {1, 1, "typeid=5", "html", "5.html"},
      {1, 1, "typeid=5&page=3&page2=3", "html", "5.html"},
      {1, 1, "typeid=5", "shtml", "5.shtml"},
      {1, 1, "", "html", "/login/chklogin.asp?login=4"},  // a blank id makes no name
      {1, 0, "typeid=5", "html", ""},
      {0, 1, "typeid=5", "html", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query + " " + std::to_string(c.html_off) + std::to_string(c.sort_off));
    PageHarness h(GetParam());
    Prepare(h, 3);
    SetTemplate(h, "info_list", Variant("T={Qv_L_TITLE}"));
    SetStatic(h, Variant(int32_t{c.html_off}), Variant(int32_t{c.sort_off}), Variant(c.extension));
    h.Query(c.query);
    const auto outcome = h.Run(kList);
    if (c.target.empty()) {
      EXPECT_FALSE(h.Redirected());
      EXPECT_NE(h.Body().find("T=行业资讯"), std::string::npos);
    } else {
      EXPECT_TRUE(outcome.aborted);
      EXPECT_EQ(h.Location(), c.target);
    }
    EXPECT_TRUE(h.ErrorLog().empty());
  }
}

// Both switches are compared in one test: one that is no number fails the block even when the
// other is 0. A malformed id is refused first.
TEST_P(NewsListPage, SwitchThatIsNoNumberAndMalformedId) {
  for (const char* field : {"html_off", "Sort_off"}) {
    SCOPED_TRACE(field);
    PageHarness h(GetParam());
    Prepare(h, 3);
    h.Query("typeid=5");
    h.Create(kList);
    h.RunBlock(1);
    h.Page().field(field) = Variant("");
    h.RunBlocks(2);
    EXPECT_FALSE(h.Redirected());
    EXPECT_EQ(LogLinesOf(h, kLogPrefix).size(), 1u);
  }
  for (int html_off : {0, 1}) {
    PageHarness h(GetParam());
    Prepare(h, 3);
    SetStatic(h, Variant(int32_t{html_off}), Variant(int32_t{html_off}));
    h.Query("typeid=5a");
    EXPECT_TRUE(h.Run(kList).aborted);
    EXPECT_EQ(h.Location(), kMalformed);
  }
}

// Once a list page was asked for, a failing statement is passed over: the box whose query fails
// shows its text for no rows and the page is still written. Without it the block stops.
TEST_P(NewsListPage, FailuresArePassedOverOnceAListPageWasAsked) {
  for (bool with_page2 : {true, false}) {
    SCOPED_TRACE(with_page2 ? "page2" : "no page2");
    PageHarness h(GetParam());
    Prepare(h, 3);
    h.Exec("drop index if exists news_typeid_tjnews");  // SQLite keeps a column with an index
    h.Exec("alter table news drop column tjnews");
    SetTemplate(h, "info_list", Variant("B={Qv_L_BODY}|H={Qv_L_HOT}"));
    h.Query(with_page2 ? "typeid=5&page2=1" : "typeid=5");
    const std::string out = RunAfterPrologue(h, kList);
    if (with_page2) {
      EXPECT_EQ(ShownIds(out), Range(3, 1));
      EXPECT_NE(out.find("|H= 暂无此栏目推荐资讯"), std::string::npos);
      EXPECT_TRUE(LogLinesOf(h, kLogPrefix).empty());
    } else {
      EXPECT_EQ(out, "");
      EXPECT_EQ(LogLinesOf(h, kLogPrefix).size(), 1u);
    }
  }
}

// The 7-day count of the category is a counter of its own: without a connection it logs under
// its own name and gives Empty.
TEST_P(NewsListPage, SevenDayCountFailsUnderItsOwnName) {
  PageHarness h(GetParam());
  h.Create(kList);
  const Variant count = h.Page().CallHelper("zixun_datetime_erji", frame::HelperArgs{});
  EXPECT_TRUE(count.is_empty());
  EXPECT_EQ(LogLinesOf(h, "\\info\\community\\list.asp, zixun_datetime_erji: ").size(), 1u);
  EXPECT_EQ(h.ErrorLog().size(), 1u);
}

// The request guard stops the prologue: its line is all the page writes.
TEST_P(NewsListPage, GuardRefusalLeavesOnlyItsMessage) {
  PageHarness h(GetParam());
  Prepare(h, 3);
  h.Query("typeid=5&q=1;2");
  h.Run(kList);
  EXPECT_EQ(h.Body(), "请勿输入非法字符！");
  EXPECT_EQ(LogLinesOf(h, kLogPrefix).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Db, NewsListPage, ado::testing::AllEngines(), ado::testing::EngineName);

}  // namespace
}  // namespace qv::pages::news_test
