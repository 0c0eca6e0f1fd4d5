// Page tests of the ordinary-member offer review list (Class202, /admin/mysj/index.asp): its two
// views and codes, the row markup and the generate column, search, paging, and the delete of
// rows with their pictures and static pages, on both engines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/admin/lists/review_fixture.h"

namespace qv::pages {
namespace {

using frame::testing::Engine;
using namespace review_test;

// Drives one admin page block by block and checks what it writes, where it redirects, and which
// rows and site files remain. Each case builds its own PageHarness for the engine under test,
// fills the tables, and sets the query or form and the admin's codes before the first block runs.
// RunUpTo then runs the page from its start and hands back the named block's text, and RunNext
// goes on in the same request with the state earlier blocks left. Tests that depend on the list's
// contents empty the info table first, so expected ids come from their own inserts alone.
constexpr std::string_view kPage = "Quelvarin.Class202";
// The block numbers follow the page's running order: the table comes before the pager, so a test
// can take the table with RunUpTo and then the pager with RunNext.
constexpr int kTableBlock = 16;
constexpr int kPagerBlock = 17;

class OrdinaryOfferReviewTest : public ::testing::TestWithParam<Engine> {
 protected:
  // Checked here rather than in each test because gtest does not run a test body after a skip or
  // fatal failure in SetUp.
  void SetUp() override { QV_REQUIRE_ENGINE(GetParam()); }
};

// Offers of an ordinary member in both views and both urgent states, and one of a paid member.
struct Offers {
  // Ids of the inserted rows, kept so that a case can name its expected row by a pointer to
  // member.
  int member = 0, pending = 0, approved = 0, urgent = 0, urgent_approved = 0, paid = 0;
};
// Builds one row for each reason to be listed or left out. The paid member's offer has the same
// flag and jinji as the pending one, so its owner's membership is what keeps it out; the two
// urgent offers differ from their listed counterparts in jinji alone. Each view therefore has
// exactly one offer to show.
Offers AddOffers(PageHarness& h) {
  h.Exec("delete from info");
  Offers o;
  o.member = AddMember(h, "plain1", 0, "明达机械");
  const int vip = AddMember(h, "paid1", 1, "华通电子");
  o.pending = AddOffer(h, {.gsid = o.member, .flag = 0, .jinji = 0});
  o.approved = AddOffer(h, {.gsid = o.member, .flag = 1, .jinji = 0});
  o.urgent = AddOffer(h, {.gsid = o.member, .flag = 0, .jinji = 1});
  o.urgent_approved = AddOffer(h, {.gsid = o.member, .flag = 1, .jinji = 1});
  o.paid = AddOffer(h, {.gsid = vip, .flag = 0, .jinji = 0});
  return o;
}

// Urgent offers and offers of paid members are in neither view; a view needs its own code, and
// a value outside the two views is refused before the ticked offers are deleted.
TEST_P(OrdinaryOfferReviewTest, ViewsListOrdinaryOffersForTheirCodes) {
  // The refused cases cover a code for the other view, a value outside the views, and "01", which
  // would equal 1 as a number but is refused because the view is matched as text. The last two
  // carry both codes, so a missing code cannot be the cause.
  struct Case {
    std::string action;
    std::vector<std::string> codes;
    int Offers::*listed;  // nullptr: refused with ../err.asp
  } cases[] = {
      {"0", {"31"}, &Offers::pending}, {"1", {"32"}, &Offers::approved}, {"0", {"32"}, nullptr},
      {"1", {"31", "3"}, nullptr},     {"2", {"31", "32"}, nullptr},     {"01", {"31", "32"}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    PageHarness h(GetParam());
    const Offers o = AddOffers(h);
    // The ticked offer is an urgent one, which neither view lists. Deleting it leaves the expected
    // list unchanged, and finding it still there after a refusal proves that the check ran before
    // the delete.
    h.Form("action=" + c.action + "&selAnnounce=" + std::to_string(o.urgent)).AdminLogin("admin", c.codes);
    const std::string table = RunUpTo(h, kPage, kTableBlock);
    if (c.listed) {
      EXPECT_EQ(ShownIds(table), std::vector<int>{o.*c.listed});
      EXPECT_FALSE(OfferExists(h, o.urgent));
    } else {
      EXPECT_EQ(h.Location(), "../err.asp");
      EXPECT_EQ(table, "");
      EXPECT_TRUE(OfferExists(h, o.urgent));
    }
    // A refusal is an ordinary outcome, so it must not leave an error line either.
    EXPECT_TRUE(h.ErrorLog().empty());
  }
}

TEST_P(OrdinaryOfferReviewTest, WritesTheHeaderAndEveryPieceOfARow) {
  PageHarness h(GetParam());
  h.Exec("delete from info");
  SetConfig(h, "html_off", Variant(int32_t{1}));
  const int member = AddMember(h, "plain1", 0, "明达机械");
  // The values pick the branches of the row: "xABy" searched with "ab" shows that matching ignores
  // case while the marked text keeps its own, two drawings give two icons, and html_pass 0 gives
  // the red cross.
  const int id = AddOffer(h, {.gsid = member,
                              .showname = "xABy",
                              .type = "买",
                              .flag = 1,
                              .draw1 = "b.gif",
                              .draw2 = "c.gif",
                              .html_pass = 0});
  h.Query("action=1&keywords=ab&type=%E4%B9%B0").AdminLogin("admin", {"32"});
  const std::string n = std::to_string(id), g = std::to_string(member);
  // Compared byte for byte, including line ends, uneven indents and the parameter name
  // "keyworlds". The type is written as it is in the type link but percent-encoded in the approval
  // link, so the two must not be unified without changing this text.
  const std::string expected =
      "<TR height=25> \r\n"
      "<TD width=\"144\" height=\"20\" class=bodytitle><font color=\"#ff7300\"><b>供求标题</b></font></TD>\r\n"
      "<TD width=\"58\" class=bodytitle align=center><font color=\"#ff7300\"><b>类型</b></font></TD>\r\n"
      "      <TD width=\"345\" class=bodytitle><font color=\"#ff7300\"><b>发布公司</b></font></TD>\r\n"
      "      <TD width=\"143\" class=bodytitle><font color=\"#ff7300\"><b>发布时间</b></font></TD>\r\n"
      "      <TD width=\"54\" class=bodytitle align=\"center\"><font color=\"#ff7300\"><b>操作</b></font></TD>\r\n"
      "      <TD width=\"39\" class=bodytitle align=\"center\"><font color=\"#ff7300\"><b>生成</b></font></TD>\r\n"
      "\t  <TD width=\"60\" class=bodytitle align=\"center\"><font color=\"#ff7300\"><b>操作</b></font></TD>\r\n"
      "\t  <TD width=\"52\" align=\"center\" class=bodytitle><input type='submit' value='删除' "
      "onclick=\"{if(confirm('您确定执行的操作吗?')){this.document.even.submit();return true;}return false;}\"></TD>\r\n"
      "</TR>\r\n"
      "<TR height=\"20\"> \r\n"
      "<TD width=\"144\" class=forumRow><a title=\"点击进去查看此信息\" href=edit.asp?info_id=" +
      n + "&gsid=" + g +
      " target=\"_blank\">x<font color=red>AB</font>y</a>&nbsp;"
      "<img src=\"../images/pre.gif\" border=\"0\" alt=\"包含标题图片：&lt;br&gt;&lt;img src=/picture/b.gif border=1 \">"
      "<img src=\"../images/pre.gif\" border=\"0\" alt=\"包含标题图片：&lt;br&gt;&lt;img src=/picture/c.gif border=1 \">"
      "</td>\r\n"
      "<TD width=\"58\" class=forumRow align=center><a href=\"index.asp?action=1&keywords=ab&type=买\">求购</a></td>\r\n"
      "<TD width=\"345\" class=forumRow><a href='../Company/edit.asp?id=" +
      g +
      "'>明达机械</a></td>\r\n"
      "<TD width=\"143\" class=forumRow>2008-6-20 8:30:00</td>\r\n"
      "<TD width=\"54\" class=forumRow align=\"center\"><p align=\"center\"><a title=\"点击将变成待审核信息\" "
      "href=\"shenghe1.asp?info_id=" +
      n +
      "&page=1&action=1&type=%E4%B9%B0&keyworlds=ab\">"
      "<font color=\"#FF0000\">已审核</font></a></td>\r\n"
      "<TD width=\"39\" class=forumRow align=\"center\">    <p align=\"center\"> <strong> <font color=\"#FF0000\">×</font></strong></td>\r\n"
      "<TD width=\"60\" class=forumRow align=\"center\"><a href=\"../../admin/makehtml/tradeinfo/makedetail.asp?full=update&info_id=" +
      n +
      "\" title=\"点击生成此信息\" target=\"_blank\">生成</a></td>\r\n"
      "<TD width=\"52\" align=\"center\" class=forumRow><input type='checkbox' name='selAnnounce' value='" +
      n +
      "'></td>\r\n"
      "</TR>\r\n";
  EXPECT_EQ(RunUpTo(h, kPage, kTableBlock), expected);
  EXPECT_TRUE(h.ErrorLog().empty());
}

TEST_P(OrdinaryOfferReviewTest, PendingRowsLinkTheApprovePage) {
  PageHarness h(GetParam());
  h.Exec("delete from info");
  const int member = AddMember(h, "plain1", 0, "明达机械");
  // The opposite choices to the full-row test: flag 0 turns the link to shenghe.asp, html_pass 1
  // gives the green tick, and the other type gets the other label. With no word or type in the
  // request, their parameters stay in the links with empty values.
  const int id = AddOffer(h, {.gsid = member, .type = "卖", .flag = 0, .html_pass = 1});
  h.Query("action=0").AdminLogin("admin", {"31"});
  const std::string row = RunUpTo(h, kPage, kTableBlock);
  EXPECT_TRUE(Has(row, "<a title=\"点击审核通过此信息\" href=\"shenghe.asp?info_id=" + std::to_string(id) +
                           "&page=1&action=0&type=&keyworlds=\"><font color=\"#008000\">未审核</font></a>"));
  EXPECT_TRUE(Has(row, "<font color=\"#008000\">√</font>"));
  EXPECT_TRUE(Has(row, "<a href=\"index.asp?action=0&keywords=&type=卖\">供应</a>"));
}

// The generate column: any view but "0" while html_off is not the text "0".
TEST_P(OrdinaryOfferReviewTest, GenerateColumnUnlessStaticPagesAreOff) {
  // Null and 2 both show the column, so the setting is not read as a plain on/off number.
  struct Case {
    Variant html_off;
    std::string action;
    bool shown;
  } cases[] = {{Variant(int32_t{1}), "1", true},
               {Variant(int32_t{0}), "1", false},
               {Variant::Null(), "1", true},
               {Variant(int32_t{2}), "1", true},
               {Variant(int32_t{1}), "0", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html_off.Text() + " " + c.action);
    PageHarness h(GetParam());
    AddOffers(h);
    SetConfig(h, "html_off", c.html_off);
    h.Query("action=" + c.action).AdminLogin("admin", {"31", "32"});
    const std::string table = RunUpTo(h, kPage, kTableBlock);
    // Two cells when shown: one in the header and one in the single row that AddOffers gives each
    // view.
    EXPECT_EQ(Count(table, "<TD width=\"60\""), c.shown ? 2 : 0);
  }
}

TEST_P(OrdinaryOfferReviewTest, FormValueBlocks) {
  PageHarness h(GetParam());
  h.Query("action=1&keywords=a%22b&type=%22").AdminLogin("admin", {"32"});
  // Stops at block 9 so that the request values are ready and blocks 10 to 15 can be read one at a
  // time.
  RunUpTo(h, kPage, 9);
  // In block order: the word, the selected mark of the pending and then the approved option, the
  // view, the word again, the type. Block 12, for example, is checked against expected[2],
  // "selected" for action=1. Quotes must come out as entities, or they would end a quoted
  // attribute.
  const std::string expected[] = {"a&quot;b", "", "selected", "1", "a&quot;b", "&quot;"};
  for (int b = 10; b <= 15; ++b) EXPECT_EQ(RunNext(h, b), expected[b - 10]) << "Velmarto" << b;
}

// 21 offers: the 20 newest on page 1, the oldest on page 2; the pager keeps view, word and type.
TEST_P(OrdinaryOfferReviewTest, PagesAndKeepsTheFiltersInThePager) {
  // An empty page value must behave as page 1.
  for (const std::string page : {"", "2"}) {
    SCOPED_TRACE(page);
    PageHarness h(GetParam());
    h.Exec("delete from info");
    const int member = AddMember(h, "plain1", 0, "明达机械");
    std::vector<int> ids;
    // Inserting at the front keeps ids newest first, the order of the list, so ids.back() is the
    // first offer added and the one left for page 2.
    for (int k = 0; k < 21; ++k) ids.insert(ids.begin(), AddOffer(h, {.gsid = member, .showname = "红灯笼"}));
    // The word is just the first two characters of the showname, so the search has to match part
    // of a title.
    h.Query("action=0&keywords=%E7%BA%A2%E7%81%AF&type=%E5%8D%96&page=" + page).AdminLogin("admin", {"31"});
    const std::vector<int> shown = ShownIds(RunUpTo(h, kPage, kTableBlock));
    if (page.empty()) {
      EXPECT_EQ(shown, std::vector<int>(ids.begin(), ids.begin() + 20));
    } else {
      EXPECT_EQ(shown, std::vector<int>{ids.back()});
    }
    EXPECT_TRUE(
        Has(RunNext(h, kPagerBlock), "index.asp?action=0&keywords=%E7%BA%A2%E7%81%AF&type=%E5%8D%96&page=2"));
  }
}

// The delete names a static page from whole-number category ids (an empty level joins as empty
// text), skips a picture name with a folder part and never touches "nopicture.gif"; each row
// goes all the same.
TEST_P(OrdinaryOfferReviewTest, DeletesOnlyFilesNamedByIdsAndPlainNames) {
  PageHarness h(GetParam());
  h.Exec("delete from info");
  SetConfig(h, "newspic", Variant("/UploadFile/infouppic/"));
  const int member = AddMember(h, "plain1", 0, "明达机械");
  // With typeid_2 Null the page name has nothing between its last two hyphens: 1-11--, then the
  // id.
  const int no_level = AddOffer(h, {.gsid = member, .typeid_2 = Variant::Null(), .picture = "p.jpg"});
  // Joined to the newspic folder, this name would reach UploadFile/x.gif, which is created below
  // so that a wrong removal would show.
  const int folder = AddOffer(h, {.gsid = member, .picture = "../x.gif"});
  const int none = AddOffer(h, {.gsid = member, .picture = "nopicture.gif"});
  const int gone = AddOffer(h, {.gsid = member, .picture = "gone.jpg"});  // its picture is already gone
  PutSiteFile(h, "tradeinfo/offerdetail/1-11--" + std::to_string(no_level) + ".html");
  PutSiteFile(h, "UploadFile/infouppic/p.jpg");
  PutSiteFile(h, "UploadFile/x.gif");
  PutSiteFile(h, "UploadFile/infouppic/nopicture.gif");
  PutSiteFile(h, "tradeinfo/offerdetail/1-11-111-" + std::to_string(none) + ".html");
  // "%2C+" decodes to a comma and a space, the form in which several ticked boxes arrive as one
  // value.
  h.Form("action=0&selAnnounce=" + std::to_string(no_level) + "%2C+" + std::to_string(folder) + "%2C+" +
         std::to_string(none) + "%2C+" + std::to_string(gone))
      .AdminLogin("admin", {"31"});
  // Stops before the list is queried, while the sql field still holds the delete statement; its
  // placeholder shows that the id is passed as a parameter.
  RunUpTo(h, kPage, 6);
  EXPECT_EQ(h.FieldValue("sql").Text(), "delete from info where info_id=?");  // the last delete's
  for (int b : {7, 9}) RunNext(h, b);
  // The four ticked offers were the whole table, so the list must now be empty.
  EXPECT_EQ(RunNext(h, kTableBlock), kNoData);
  for (int id : {no_level, folder, none, gone}) EXPECT_FALSE(OfferExists(h, id)) << id;
  EXPECT_FALSE(SiteFileExists(h, "tradeinfo/offerdetail/1-11--" + std::to_string(no_level) + ".html"));
  EXPECT_FALSE(SiteFileExists(h, "UploadFile/infouppic/p.jpg"));
  EXPECT_TRUE(SiteFileExists(h, "UploadFile/x.gif"));
  EXPECT_TRUE(SiteFileExists(h, "UploadFile/infouppic/nopicture.gif"));
  EXPECT_FALSE(SiteFileExists(h, "tradeinfo/offerdetail/1-11-111-" + std::to_string(none) + ".html"));
  // The offers with no static page or picture on disk must not cause an error line. The message is
  // evaluated only on failure, so front() is not called on an empty log.
  EXPECT_TRUE(h.ErrorLog().empty()) << h.ErrorLogTexts().front();
}

// Runs each test above once per engine, with the engine's name in the test name.
INSTANTIATE_TEST_SUITE_P(Db, OrdinaryOfferReviewTest, ado::testing::AllEngines(), ado::testing::EngineName);

}  // namespace
}  // namespace qv::pages
