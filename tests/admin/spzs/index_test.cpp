// Page tests of the recommended product list (Class218, /admin/spzs/index.asp): its code, which
// products it lists, the row markup, search and paging, and the delete of product rows alone,
// on both engines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/admin/lists/review_fixture.h"

namespace qv::pages {
namespace {

using frame::testing::Engine;
using namespace review_test;

// The name the harness looks the page up by. The tests hand it either to Create followed by
// RunBlocks, or to RunUpTo, which stops at a chosen block.
constexpr std::string_view kPage = "Quelvarin.Class218";
// Blocks run in page order on one harness, so the pager in block 16 can only be read with RunNext
// after RunUpTo has stopped at the table in block 15.
constexpr int kTableBlock = 15;
constexpr int kPagerBlock = 16;

class RecommendedProductsTest : public ::testing::TestWithParam<Engine> {
 protected:
  // Runs ahead of each test body, so the engine is checked before a harness is built on it.
  void SetUp() override { QV_REQUIRE_ENGINE(GetParam()); }
};

// Makes the delete of one product fail in the database.
void RefuseDeleteOf(PageHarness& h, int id) {
  // The id is spliced into the script as text because neither engine accepts bound parameters in a
  // trigger definition.
  const std::string n = std::to_string(id);
  if (h.engine() == Engine::SQLite) {
    // In SQLite, raise(abort) undoes the delete statement and hands the error to the caller. The
    // when clause limits this to one id, so the other products of a batch can still be deleted.
    h.Db().ExecuteScript("create trigger keep_product before delete on productshow when old.id=" + n +
                         " begin select raise(abort, 'kept'); end;");
  } else {
    // PostgreSQL needs a trigger function, and it must exist before the trigger that names it. The
    // function raises without any test of its own, because the when clause already picks the
    // single row.
    h.Db().ExecuteScript(
        "create function keep_product() returns trigger language plpgsql as $$ begin raise exception 'kept'; end $$;"
        "create trigger keep_product before delete on productshow for each row when (old.id=" +
        n + ") execute function keep_product();");
  }
}

// Both visitors post a delete of an existing product. The product must survive and the run must
// end in block 5, one block before the intake that deletes.
TEST_P(RecommendedProductsTest, NeedsTheCodeBeforeItDeletesAnything) {
  // The code 430 begins with 43 but is another code, so a check that searched for 43 inside the
  // text would wrongly let this visitor in. A visitor without a login is sent away by script and
  // has no Location, while a wrong code gives a redirect and no script.
  struct Case {
    bool logged_in;
    std::vector<std::string> codes;
    std::string body_end;
    std::string location;
  } cases[] = {
      {false, {}, "<script language='javascript'>this.location.href='../login.asp';</SCRIPT>", ""},
      {true, {"41", "42", "430"}, "", "../err.asp"},
  };
  for (const Case& c : cases) {
    PageHarness h(GetParam());
    const int member = AddMember(h, "paid1", 1, "华通电子");
    const int id = AddProduct(h, {.gsid = member, .flag = 1, .zsbz = "01"});
    h.Form("selAnnounce=" + std::to_string(id));
    if (c.logged_in) h.AdminLogin("admin", c.codes);
    h.Create(kPage);
    const frame::testing::RunOutcome run = h.RunBlocks();
    EXPECT_EQ(run.blocks_run.back(), 5);
    // For the wrong code body_end is empty, and every text ends with the empty text. That row is
    // therefore decided by the Location below.
    EXPECT_TRUE(h.Body().ends_with(c.body_end));
    EXPECT_EQ(h.Location(), c.location);
    EXPECT_TRUE(ProductExists(h, id));
  }
}

// Approved products whose marks hold "01" or "02" anywhere.
TEST_P(RecommendedProductsTest, ListsApprovedProductsMarkedOneOrTwo) {
  // The values 0102 and 03,01 show that the mark may stand anywhere in the text. The last row has
  // a matching mark but flag 0, so both conditions must hold.
  struct Case {
    int flag;
    std::string zsbz;
    bool listed;
  } cases[] = {{1, "01", true},  {1, "0102", true}, {1, "03,01", true}, {1, "02", true},
               {1, "03", false}, {1, "", false},    {0, "01", false}};
  PageHarness h(GetParam());
  // Clears the products already in the database, since the whole list is compared and a foreign
  // row would break it.
  h.Exec("delete from productshow");
  const int member = AddMember(h, "paid1", 1, "华通电子");
  std::vector<int> expected;
  for (const Case& c : cases) {
    const int id = AddProduct(h, {.gsid = member, .flag = c.flag, .zsbz = c.zsbz});
    // The page sorts by id descending, so each later product goes to the front. The four listed
    // cases, added first to fourth, are expected as fourth, third, second, first.
    if (c.listed) expected.insert(expected.begin(), id);
  }
  h.AdminLogin("admin", {"43"});
  EXPECT_EQ(ShownIds(RunUpTo(h, kPage, kTableBlock)), expected);
  // Pins the exact query text, so a change of spacing or condition order fails here even when the
  // same products are listed.
  EXPECT_EQ(h.FieldValue("sql").Text(),
            "select * from productshow where flag=1 and (zsbz like '%01%' or zsbz like '%02%') order by id desc");
}

// Compares the complete text of the table block, including line ends and the letter case of tags,
// so any change in the markup has to be repeated here.
TEST_P(RecommendedProductsTest, WritesTheHeaderAndEveryPieceOfARow) {
  PageHarness h(GetParam());
  h.Exec("delete from productshow");
  const int member = AddMember(h, "paid1", 1, "华通电子", Variant::Null());
  const int id = AddProduct(h, {.gsid = member, .cpmc = "Tab AB", .flag = 1, .zsbz = "02"});
  // The search ignores letter case but the marking keeps it: with the word ab, "Tab AB" becomes T,
  // a red ab, a blank and a red AB.
  h.Query("keywords=ab").AdminLogin("admin", {"43"});
  const std::string n = std::to_string(id), g = std::to_string(member);
  // The product id is spliced in three times, for the edit link, the settings window and the
  // checkbox, and the member id once, for the company link. The date is written without leading
  // zeros, as 2008-6-20.
  const std::string expected =
      "<TR height=25> \r\n"
      "<TD width=\"261\" height=\"20\" class=bodytitle><font color=\"#ff7300\"><b>产品名称</b></font></TD>\r\n"
      "<TD width=\"340\" class=bodytitle><font color=\"#ff7300\"><b>发布公司</b></font></TD>\r\n"
      "      <TD width=\"114\" class=bodytitle align=center><font color=\"#ff7300\"><b>发布时间</b></font></TD>\r\n"
      "      <TD width=\"82\" class=bodytitle align=center><font color=\"#ff7300\"><b>推荐情况</b></font></TD>\r\n"
      "      <TD width=\"66\" class=bodytitle align=\"center\"><font color=\"#ff7300\"><b>操作</b></font></TD>\r\n"
      "<TD width=\"61\" align=\"center\" class=bodytitle><input type='submit' value='删除' "
      "onclick=\"{if(confirm('您确定执行的操作吗?')){this.document.even.submit();return true;}return false;}\"></TD>\r\n"
      "</TR>\r\n"
      "\r\n<TR height=\"20\"> \r\n"
      "<TD width=\"261\" class=forumRow><a href=edit.asp?id=" +
      n +
      ">T<font color=red>ab</font> <font color=red>AB</font></a>&nbsp;</td>\r\n"
      "<TD width=\"340\" class=forumRow>\r\n"
      "<a href='../Company/edit.asp?id=" +
      g +
      "'>华通电子</a> <IMG src=\"../../images/trust1.gif\" alt=\"Zuv会员\" "
      "width=22 height=14 border=0 align=top> </td>\r\n"
      "<TD width=\"114\" class=forumRow align=center>2008-6-20</td>\r\n"
      "<TD width=\"82\" class=forumRow align=center><font color=red>已推荐</font><br></td>\r\n"
      "<TD width=\"66\" class=forumRow align=\"center\"><a href=\"javascript:win=window.open('set.asp?id=" +
      n +
      "','contact','width=500,height=180,scrollbars=yes,status=no,toolbar=no,menubar=no,location=no');win.focus();\">设置</a></td>\r\n"
      "<TD width=\"61\" align=\"center\" class=forumRow><input type='checkbox' name='selAnnounce' value='" +
      n +
      "'></td>\r\n"
      "</TR>\r\n";
  EXPECT_EQ(RunUpTo(h, kPage, kTableBlock), expected);
  EXPECT_TRUE(h.ErrorLog().empty());
}

// With nothing set by the host page, the empty option of the select is the marked one.
TEST_P(RecommendedProductsTest, FormValueBlocks) {
  PageHarness h(GetParam());
  // The %26 decodes to an ampersand inside the word, which must come out as &amp; wherever the
  // word is written back into the page.
  h.Query("keywords=a%26b").AdminLogin("admin", {"43"});
  RunUpTo(h, kPage, 9);
  const std::string expected[] = {"a&amp;b", "", "", "selected", "a&amp;b"};
  // Blocks 10 to 14 are run one at a time, and expected[b - 10] lines each up with its text: block
  // 10 takes entry 0 and block 14 takes entry 4. The block number is printed on a failure.
  for (int b = 10; b <= 14; ++b) EXPECT_EQ(RunNext(h, b), expected[b - 10]) << "Velmarto" << b;
}

// 45 products: 20, 20 and 5 a page; a word with a blank reaches the next page whole, and an
// empty word gives the bare link.
TEST_P(RecommendedProductsTest, PagesAndCarriesTheSearchWord) {
  // Page 3 holds the 5 rows left after two pages of 20. Its pager still links to page 2, so the
  // same link can be looked for in each case.
  struct Case {
    std::string query;
    int rows;
    std::string link;
  } cases[] = {{"keywords=red+lamp", 20, "index.asp?keywords=red+lamp&page=2"},
               {"keywords=red+lamp&page=3", 5, "index.asp?keywords=red+lamp&page=2"},
               {"", 20, "index.asp?keywords=&page=2"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    PageHarness h(GetParam());
    h.Exec("delete from productshow");
    const int member = AddMember(h, "paid1", 1, "华通电子");
    // Every product carries the searched name, so the search and the empty word both find all 45
    // and the row counts depend on paging alone.
    for (int k = 0; k < 45; ++k) AddProduct(h, {.gsid = member, .cpmc = "red lamp", .flag = 1, .zsbz = "01"});
    h.Query(c.query).AdminLogin("admin", {"43"});
    EXPECT_EQ(static_cast<int>(ShownIds(RunUpTo(h, kPage, kTableBlock)).size()), c.rows);
    // The href has no quotes, so a raw blank in the word would end the address at "red". The plus
    // sign keeps it in one piece.
    EXPECT_TRUE(Has(RunNext(h, kPagerBlock), " <a href=" + c.link + ">[2]</a> "));
  }
}

// The delete removes the rows alone: static pages and pictures stay. A row the database refuses
// to delete says so once in the page and in the log, and the batch goes on.
TEST_P(RecommendedProductsTest, DeletesRowsOnlyAndReportsAFailedDelete) {
  PageHarness h(GetParam());
  h.Exec("delete from productshow");
  const int member = AddMember(h, "paid1", 1, "华通电子");
  // The first product gets a picture and, below, a static page, so there is something on disk that
  // the delete could wrongly take along.
  const int a = AddProduct(h, {.gsid = member, .flag = 1, .zsbz = "01", .picture = "a.jpg"});
  const int b = AddProduct(h, {.gsid = member, .flag = 1, .zsbz = "01"});
  const int c = AddProduct(h, {.gsid = member, .flag = 1, .zsbz = "01"});
  const std::string a_page = "productshow/offerdetail/2-21-211-" + std::to_string(a) + ".html";
  PutSiteFile(h, a_page);
  PutSiteFile(h, "picture/a.jpg");
  // The refused product stands in the middle of the list. That the third one disappears proves the
  // loop went on after the failure.
  RefuseDeleteOf(h, b);
  // Each %2C+ decodes to a comma and a blank, so the field arrives as a list such as "7, 8, 9".
  h.Form("selAnnounce=" + std::to_string(a) + "%2C+" + std::to_string(b) + "%2C+" + std::to_string(c))
      .AdminLogin("admin", {"43"});
  const std::string intake = RunUpTo(h, kPage, 6);
  // The comparison covers the whole output of the block, so a second message, or one for a
  // successful delete, would fail it.
  EXPECT_EQ(intake, "删 除 失 败 !<br>");
  EXPECT_FALSE(ProductExists(h, a));
  EXPECT_TRUE(ProductExists(h, b));
  EXPECT_FALSE(ProductExists(h, c));
  EXPECT_TRUE(SiteFileExists(h, a_page));
  EXPECT_TRUE(SiteFileExists(h, "picture/a.jpg"));
  // ASSERT stops the test here when the count is wrong, because the next line reads element 0.
  ASSERT_EQ(h.ErrorLogTexts().size(), 1u);
  EXPECT_TRUE(h.ErrorLogTexts()[0].starts_with("\\admin\\spzs\\index.asp, deleteannounce: "));
}

// The first id is valid and its product exists, yet it stays: one bad entry such as 1x rejects the
// list before any delete. The run ends in block 6 with a redirect.
TEST_P(RecommendedProductsTest, MalformedIdListDeletesNothing) {
  PageHarness h(GetParam());
  const int member = AddMember(h, "paid1", 1, "华通电子");
  const int a = AddProduct(h, {.gsid = member, .flag = 1, .zsbz = "01"});
  h.Form("selAnnounce=" + std::to_string(a) + "%2C+1x").AdminLogin("admin", {"43"});
  h.Create(kPage);
  EXPECT_EQ(h.RunBlocks().blocks_run.back(), 6);
  EXPECT_EQ(h.Location(), "/login/chklogin.asp?login=4");
  EXPECT_TRUE(ProductExists(h, a));
}

// Runs each test once per engine and puts the engine's name in the test name.
INSTANTIATE_TEST_SUITE_P(Db, RecommendedProductsTest, ado::testing::AllEngines(), ado::testing::EngineName);

}  // namespace
}  // namespace qv::pages
