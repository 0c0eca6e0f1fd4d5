// Page tests of the news detail page (Class394, /info/detail/detail.asp): the item through its
// template with the category link expanded, the html_pass mark, the static redirect, the id
// checks and the positions and missing rows that write nothing, on both engines.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "tests/info/news_fixture.h"

namespace qv::pages::news_test {
namespace {

constexpr std::string_view kDetailTemplate =
    "T={Qv_L_TITLE}|D={Qv_L_DATE}|F={Qv_L_NFORM}|N={Qv_L_TTID}|Y={Qv_L_TYPID}|C={Qv_L_TYPE}|"
    "P={Qv_L_PL}|B={Qv_L_BODY}";
constexpr std::string_view kLogPrefix = "\\info\\detail\\detail.asp, Velmarto3: ";

// Lines as the page appends them: each followed by a carriage return and line feed.
std::string Lines(std::initializer_list<std::string_view> lines) {
  std::string out;
  for (std::string_view line : lines) (out += line) += "\r\n";
  return out;
}
// The content block around the item's content: the lines before it, and the content's own line
// end followed by the lines after it.
const std::string kBodyHead = Lines({
    "<table width=\"100%\" border=\"0\" cellspacing=\"0\">",
    "        <tr>",
    "          <td colspan=\"2\" align=\"left\" class=\"lh15\">",
    "<table border=0 cellspacing=0 cellpadding=0 align=right>",
    "<tr>",
    "<td><img src='/ad/images/morvi.jpg' width=320 height=242>",
    "",
    "</IFRAME></td>",
    "</tr>",
    "</table>",
});
const std::string kBodyTail = "\r\n" + Lines({"          </td>", "        </tr>", "          </table>"});

class NewsDetailPage : public EngineTest {
 protected:
  // Category 7 "行业" with item 35, the test template, static pages off.
  void Prepare(PageHarness& h) {
    ClearNews(h);
    AddCategory(h, 7, "行业");
    AddItem(h, Item{});
    SetTemplate(h, "info_detail", Variant(kDetailTemplate));
    SetStatic(h, Variant(int32_t{0}), Variant(int32_t{0}));
  }
};

// The whole output: every label field, the body block around the stored HTML, and the category
// link that the first pass brings in and the second pass turns into the list address.
TEST_P(NewsDetailPage, WritesTheItemThroughItsTemplateAndMarksIt) {
  PageHarness h(GetParam());
  Prepare(h);
  h.Query("typeid=7&ttid=35");
  const std::string out = RunAfterPrologue(h, kDetail);

  EXPECT_EQ(out, "T=新闻标题|D=2008-7-1 9:30:00|F=本站|N=35|Y=7|"
                 "C=<a href='../community/list.asp?typeid=7'>行业资讯</a>|P=|B=" +
                     kBodyHead + "<p>正文</p>" + kBodyTail);
  EXPECT_EQ(HtmlPass(h, 35), 1);
  EXPECT_TRUE(h.ErrorLog().empty());
  // The block closes its connection on the full path.
  EXPECT_TRUE(h.FieldValue("conn").is_nothing());
  EXPECT_EQ(h.FieldValue("newsid").Text(), "35");
}

// The Qv_L_ fields are appended to: what the host page put there stays in front.
TEST_P(NewsDetailPage, AppendsToWhatTheFieldsAlreadyHold) {
  PageHarness h(GetParam());
  Prepare(h);
  SetTemplate(h, "info_detail", Variant("{Qv_L_TITLE}/{Qv_L_TYPE}/{Qv_L_PL}"));
  h.Query("typeid=7&ttid=35");
  h.Create(kDetail);
  h.Page().field("Qv_L_TITLE") = Variant("头条：");
  h.Page().field("news_com") = Variant("评论");
  h.RunBlocks();
  EXPECT_EQ(h.Body(), "头条：新闻标题/<a href='../community/list.asp?typeid=7'>行业资讯</a>/评论");
}

// An item of the general category 0 names it in words and needs no category row; a label in the
// stored body is expanded by the second pass.
TEST_P(NewsDetailPage, GeneralCategoryIsNamedWithoutItsRow) {
  PageHarness h(GetParam());
  Prepare(h);
  Item item;
  item.newsid = 36;
  item.category = 0;
  item.content = Variant("见{Qv_Title}");
  AddItem(h, item);
  SetTemplate(h, "info_detail", Variant("{Qv_L_TYPE}#{Qv_L_BODY}"));
  h.Query("typeid=0&ttid=36");
  const std::string out = RunAfterPrologue(h, kDetail);
  EXPECT_EQ(out, "所有咨讯信息#" + kBodyHead + "见" + h.FieldValue("WebName").Text() + kBodyTail);
  EXPECT_EQ(HtmlPass(h, 36), 1);
  EXPECT_TRUE(h.ErrorLog().empty());
}

// With static pages on the page goes to the item's copy in its own folder, reads and writes
// nothing, and the ids keep their number form; a blank id makes no name and is refused.
TEST_P(NewsDetailPage, StaticPagesRedirectToTheItemsCopy) {
  struct Case {
    std::string query;
    std::string extension;
    std::string target;
  };
  const Case cases[] = {
      {"typeid=7&ttid=35", "shtml", "7-35.shtml"},
      {"typeid=7&ttid=35&page=9&TopNew=1", "html", "7-35.html"},
      {"typeid=7", "html", "/login/chklogin.asp?login=4"},
      {"", "html", "/login/chklogin.asp?login=4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    PageHarness h(GetParam());
    Prepare(h);
    SetStatic(h, Variant(int32_t{1}), Variant(int32_t{0}), Variant(c.extension));
    SetTemplate(h, "info_detail", Variant::Null());
    h.Query(c.query);
    const auto outcome = h.Run(kDetail);
    EXPECT_TRUE(outcome.aborted);
    EXPECT_EQ(h.Location(), c.target);
    EXPECT_EQ(HtmlPass(h, 35), 0);
    EXPECT_TRUE(h.ErrorLog().empty());
  }
}

// A malformed id or TopNew is refused before anything else, also with static pages on.
TEST_P(NewsDetailPage, MalformedParametersAreRefused) {
  const std::string queries[] = {
      "typeid=7&ttid=12a",         "typeid=7x&ttid=35",         "typeid=7&ttid=3.5",
      "typeid=7&ttid=99999999999", "typeid=7&ttid=35&TopNew=x", "typeid=7&ttid=35&TopNew=%20",
  };
  for (int html_off : {0, 1}) {
    for (const std::string& query : queries) {
      SCOPED_TRACE(query + (html_off ? " static" : " dynamic"));
      PageHarness h(GetParam());
      Prepare(h);
      SetStatic(h, Variant(int32_t{html_off}), Variant(int32_t{0}));
      h.Query(query);
      const auto outcome = h.Run(kDetail);
      const bool top_new_only = query.find("TopNew") != std::string::npos;
      if (top_new_only && html_off) {
        // TopNew is checked after the static decision.
        EXPECT_EQ(h.Location(), "7-35.html");
        continue;
      }
      EXPECT_TRUE(outcome.aborted);
      EXPECT_EQ(h.Location(), kMalformed);
      EXPECT_EQ(HtmlPass(h, 35), 0);
      EXPECT_TRUE(h.ErrorLog().empty());
    }
  }
}

// Only position 1 stands on the item: "page" and "TopNew" move it. A position that does not
// convert, and any other position, write nothing, log one line and leave the mark alone.
TEST_P(NewsDetailPage, PositionsOtherThanTheItemsWriteNothing) {
  struct Case {
    std::string extra;
    bool shown;
  };
  const Case cases[] = {
      {"", true},           {"&page=", true},       {"&page=0", true},    {"&page=-3", true},
      {"&page=1", true},    {"&page=1.4", true},    {"&TopNew=0", true},  {"&page=2", false},
      {"&page=abc", false}, {"&page=40000", false}, {"&TopNew=1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extra);
    PageHarness h(GetParam());
    Prepare(h);
    h.Query("typeid=7&ttid=35" + c.extra);
    const std::string out = RunAfterPrologue(h, kDetail);
    if (c.shown) {
      EXPECT_NE(out.find("T=新闻标题|"), std::string::npos);
      EXPECT_EQ(HtmlPass(h, 35), 1);
      EXPECT_TRUE(h.ErrorLog().empty());
    } else {
      EXPECT_EQ(out, "");
      EXPECT_EQ(HtmlPass(h, 35), 0);
      EXPECT_EQ(LogLinesOf(h, kLogPrefix).size(), 1u);
      EXPECT_EQ(h.ErrorLog().size(), 1u);
    }
  }
}

// No item for the ids, or an item whose category row is gone: nothing is written and the mark
// stays as it was.
TEST_P(NewsDetailPage, MissingItemOrCategoryWritesNothing) {
  const std::string queries[] = {
      "typeid=8&ttid=35",  // the item belongs to another category
      "typeid=7&ttid=99",  // no such item
      "typeid=7",          // no item id
      "ttid=35",           // no category id
      "typeid=7&ttid=",    // an empty id is no id
  };
  for (const std::string& query : queries) {
    SCOPED_TRACE(query);
    PageHarness h(GetParam());
    Prepare(h);
    h.Query(query);
    EXPECT_EQ(RunAfterPrologue(h, kDetail), "");
    EXPECT_EQ(HtmlPass(h, 35), 0);
    EXPECT_EQ(LogLinesOf(h, kLogPrefix).size(), 1u);
  }

  PageHarness h(GetParam());
  Prepare(h);
  h.Exec("delete from newstype");
  h.Query("typeid=7&ttid=35");
  EXPECT_EQ(RunAfterPrologue(h, kDetail), "");
  EXPECT_EQ(HtmlPass(h, 35), 0);
  EXPECT_EQ(LogLinesOf(h, kLogPrefix).size(), 1u);
}

// Without a template row the block stops at its template read: one line, nothing written, the
// mark left alone and the template's record set still open in rs.
TEST_P(NewsDetailPage, NoTemplateRowWritesNothing) {
  PageHarness h(GetParam());
  Prepare(h);
  h.Exec("delete from Qv_pelk_Temp");
  h.Query("typeid=7&ttid=35");
  EXPECT_EQ(RunAfterPrologue(h, kDetail), "");
  EXPECT_EQ(LogLinesOf(h, kLogPrefix).size(), 1u);
  EXPECT_EQ(HtmlPass(h, 35), 0);
  ASSERT_TRUE(h.FieldValue("rs").is_object());
  EXPECT_EQ(h.FieldValue("rs").As<ado::Recordset>()->State(), ado::adStateOpen);
}

// A settings switch left NULL cannot be compared: one line, no redirect, nothing written.
TEST_P(NewsDetailPage, SwitchThatIsNoNumberTakesTheErrorExit) {
  PageHarness h(GetParam());
  Prepare(h);
  SetStatic(h, Variant::Null(), Variant(int32_t{0}));
  h.Query("typeid=7&ttid=35");
  EXPECT_EQ(RunAfterPrologue(h, kDetail), "");
  EXPECT_FALSE(h.Redirected());
  EXPECT_EQ(LogLinesOf(h, kLogPrefix).size(), 1u);
  EXPECT_EQ(HtmlPass(h, 35), 0);
}

// The request guard stops the prologue: its line is all the page writes, the block finds no
// connection and logs that.
TEST_P(NewsDetailPage, GuardRefusalLeavesOnlyItsMessage) {
  PageHarness h(GetParam());
  Prepare(h);
  h.Query("typeid=7&ttid=35&x=select");
  h.Run(kDetail);
  EXPECT_EQ(h.Body(), "请勿输入非法字符！");
  EXPECT_EQ(LogLinesOf(h, kLogPrefix).size(), 1u);
  EXPECT_EQ(HtmlPass(h, 35), 0);
}

// An item that already holds the mark is shown without a write: with every update of it refused,
// the page is whole and logs nothing. An item without it (0, or another value) is set to 1.
TEST_P(NewsDetailPage, ItemAlreadyMarkedIsShownWithoutAWrite) {
  struct Case {
    std::string mark;
    bool refuse_updates;
  } cases[] = {{"1", true}, {"0", false}, {"2", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mark);
    PageHarness h(GetParam());
    Prepare(h);
    h.Exec("update news set html_pass=" + c.mark + " where newsid=35");
    if (c.refuse_updates) frame::testing::RefuseWrites(h, "UPDATE", "news", "newsid", 35);
    h.Query("typeid=7&ttid=35");
    const std::string out = RunAfterPrologue(h, kDetail);
    EXPECT_EQ(out.rfind("T=新闻标题|", 0), 0u) << out;
    EXPECT_TRUE(h.ErrorLog().empty()) << h.ErrorLogTexts().front();
    EXPECT_EQ(HtmlPass(h, 35), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Db, NewsDetailPage, ado::testing::AllEngines(), ado::testing::EngineName);

}  // namespace
}  // namespace qv::pages::news_test
