// Page tests of the product review list (Class216, /admin/spzs/admin_Check.asp): its two views
// and codes, the row markup, search and mark, paging, and the delete of products with their
// static pages, on both engines.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "frame/pending_removals.h"
#include "tests/admin/lists/review_fixture.h"

namespace qv::pages {
namespace {

using frame::testing::Engine;
using namespace review_test;

constexpr std::string_view kPage = "Quelvarin.Class216";
constexpr int kTableBlock = 16;
constexpr int kPagerBlock = 17;

class ProductReviewTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override { QV_REQUIRE_ENGINE(GetParam()); }
};

struct Products {
  int member = 0, pending = 0, approved = 0;
};
Products AddProducts(PageHarness& h) {
  h.Exec("delete from productshow");
  Products p;
  p.member = AddMember(h, "paid1", 1, "华通电子", Variant(int32_t{85}));
  p.pending = AddProduct(h, {.gsid = p.member, .flag = 0});
  p.approved = AddProduct(h, {.gsid = p.member, .flag = 1});
  return p;
}

// Each view needs its own code; any other value is refused before a ticked product is deleted.
TEST_P(ProductReviewTest, ViewsNeedTheirCodes) {
  struct Case {
    std::string action;
    std::vector<std::string> codes;
    int Products::*listed;  // nullptr: refused
  } cases[] = {
      {"0", {"41"}, &Products::pending},
      {"1", {"42"}, &Products::approved},
      {"0", {"42"}, nullptr},
      {"1", {"41"}, nullptr},
      {"2", {"41", "42"}, nullptr},
      {"00", {"41", "42"}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    PageHarness h(GetParam());
    const Products p = AddProducts(h);
    h.Form("action=" + c.action + "&selAnnounce=" + std::to_string(p.pending) + "%2C+" +
           std::to_string(p.approved))
        .AdminLogin("admin", c.codes);
    const std::string table = RunUpTo(h, kPage, kTableBlock);
    if (c.listed) {
      EXPECT_EQ(table, kNoData);  // both ticked products are gone
      EXPECT_FALSE(ProductExists(h, p.*c.listed));
    } else {
      EXPECT_EQ(h.Location(), "../err.asp");
      EXPECT_TRUE(ProductExists(h, p.pending));
      EXPECT_TRUE(ProductExists(h, p.approved));
    }
    EXPECT_TRUE(h.ErrorLog().empty());
  }
}

// An approved product with a picture, in the view with the generate column; the company's trust
// mark shows whatever its membership flag, and the search word is marked in every case it has.
TEST_P(ProductReviewTest, WritesTheHeaderAndEveryPieceOfARow) {
  PageHarness h(GetParam());
  h.Exec("delete from productshow");
  SetConfig(h, "html_off", Variant(int32_t{1}));
  const int member = AddMember(h, "plain1", 0, "明达机械", Variant(int32_t{7}));
  const int id =
      AddProduct(h, {.gsid = member, .cpmc = "ABC abc", .flag = 1, .picture = "p1.jpg", .html_pass = 1});
  h.Query("action=1&keywords=abc").AdminLogin("admin", {"42"});
  const std::string n = std::to_string(id), g = std::to_string(member);
  const std::string expected =
      "<TR height=25> \r\n"
      "<TD width=\"253\" height=\"27\" class=bodytitle><font color=\"#ff7300\"><b>产品名称</b></font></TD>\r\n"
      "<TD width=\"226\" class=bodytitle><font color=\"#ff7300\"><b>发布公司</b></font></TD>\r\n"
      "<TD width=\"92\" class=bodytitle align=center><font color=\"#ff7300\"><b>发布时间</b></font></TD>\r\n"
      "<TD width=\"172\" class=bodytitle align=center><font color=\"#ff7300\"><b>操作</b></font> | "
      "<font color=\"#ff7300\"><b>推荐</b></font></TD>\r\n"
      "<TD width=\"60\" class=bodytitle align=center><font color=\"#ff7300\"><b>操作</b></font></TD>\r\n"
      "<TD width=\"59\" class=bodytitle align=center><font color=\"#ff7300\"><b>操作</b></font></TD>\r\n"
      "<TD width=\"40\" align=center class=bodytitle><input type='submit' value='删除' "
      "onclick=\"{if(confirm('您确定执行的操作吗?')){this.document.even.submit();return true;}return false;}\"></TD>\r\n"
      "</TR>\r\n"
      "<TR height=\"20\"> \r\n"
      "<TD width=\"253\" class=forumRow><a title=\"点击进去查看此信息\" href=edit.asp?id=" +
      n +
      "><font color=red>ABC</font> <font color=red>abc</font></a>&nbsp;<img src=\"../images/pre.gif\" border=\"0\" "
      "alt=\"包含标题图片：&lt;br&gt;&lt;img src=/picture/p1.jpg border=1 \"></td>\r\n"
      "<TD width=\"226\" class=forumRow><a href='../Company/edit.asp?id=" +
      g +
      "'>明达机械</a> "
      "<IMG src=\"../../images/trust1.gif\" alt=\"Zuv会员\" width=22 height=14 border=0 align=top> 7</td>\r\n"
      "<TD width=\"92\" class=forumRow align=center>2008-6-20</td>\r\n"
      "<TD width=\"172\" class=forumRow align=center><p align=\"center\"><a title=\"点击将变成待审核信息\" "
      "href=\"shenghe1.asp?id=" +
      n +
      "&action=1\"><font color=\"#FF0000\">已审核</font></a>&nbsp;&nbsp;"
      "<a title=\"点击进行推荐此信息\" href=\"javascript:win=window.open('set.asp?id=" +
      n +
      "','contact','width=500,height=180,scrollbars=yes,status=no,toolbar=no,menubar=no,location=no');win.focus();\">推荐</a></td>\r\n"
      "<TD width=\"60\" class=forumRow align=center><p align=\"center\"><strong><font color=\"#008000\">√</font></strong></td>\r\n"
      "<TD width=\"59\" class=forumRow align=center><a href=\"../../admin/makehtml/productshow/makedetail.asp?all=updatel&id=" +
      n +
      "\" title=\"点击生成此信息\" target=\"_blank\">生成</a></td>\r\n"
      "<TD width=\"40\" align=center class=forumRow><input type='checkbox' name='selAnnounce' value='" +
      n +
      "'></td>\r\n"
      "</TR>\r\n";
  EXPECT_EQ(RunUpTo(h, kPage, kTableBlock), expected);
  EXPECT_TRUE(
      Has(RunNext(h, kPagerBlock), "<option value='admin_check.asp?action=1&keywords=abc&page=1'selected>"));
  EXPECT_TRUE(h.ErrorLog().empty());
}

// A pending product: the approve link, no recommend link, the red mark, no picture icon for
// "nopicture.gif", and no generate column in the pending view.
TEST_P(ProductReviewTest, PendingRowsLinkTheApprovePage) {
  PageHarness h(GetParam());
  h.Exec("delete from productshow");
  SetConfig(h, "html_off", Variant(int32_t{1}));
  const int member = AddMember(h, "paid1", 1, "华通电子");
  const int id = AddProduct(h, {.gsid = member, .flag = 0});
  h.Query("action=0").AdminLogin("admin", {"41"});
  const std::string row = RunUpTo(h, kPage, kTableBlock);
  EXPECT_TRUE(Has(row, "<a title=\"点击审核通过此信息\" href=\"shenghe.asp?id=" + std::to_string(id) +
                           "&action=0\"><font color=\"#008000\">未审核</font></a></td>"));
  EXPECT_FALSE(Has(row, "set.asp"));
  EXPECT_FALSE(Has(row, "pre.gif"));
  EXPECT_FALSE(Has(row, "width=\"59\""));
  EXPECT_TRUE(Has(row, "<font color=\"#FF0000\">×</font>"));
}

// The picture icon stands only for a picture of the product's own: "nopicture.gif" and a
// product with no picture name at all get none.
TEST_P(ProductReviewTest, PictureIconOnlyForAPictureOfItsOwn) {
  struct Case {
    Variant picture;
    bool icon;
  } cases[] = {{Variant("p1.jpg"), true},
               {Variant("nopicture.gif"), false},
               {Variant(""), false},
               {Variant::Null(), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture.is_null() ? "Null" : c.picture.Text());
    PageHarness h(GetParam());
    h.Exec("delete from productshow");
    const int member = AddMember(h, "paid1", 1, "华通电子");
    const int id = AddProduct(h, {.gsid = member, .flag = 0});
    h.Exec("update productshow set picture=? where id=?", {c.picture, Variant(int32_t{id})});
    h.Query("action=0").AdminLogin("admin", {"41"});
    const std::string row = RunUpTo(h, kPage, kTableBlock);
    EXPECT_EQ(Count(row, "../images/pre.gif"), c.icon ? 1 : 0) << row;
    EXPECT_TRUE(h.ErrorLog().empty());
  }
}

// A list query that fails leaves rs unopened: the query, paging, table and pager blocks each
// log their own line and write nothing; the footer still follows.
TEST_P(ProductReviewTest, FailedListQueryLogsInEveryListBlock) {
  PageHarness h(GetParam());
  h.Exec("alter table productshow rename to productshow_gone");
  h.Query("action=0").AdminLogin("admin", {"41"});
  RunUpTo(h, kPage, 6);
  std::string written;
  for (int b : {7, 9, kTableBlock, kPagerBlock}) written += RunNext(h, b);
  EXPECT_EQ(written, "");
  const std::vector<std::string> log = h.ErrorLogTexts();
  ASSERT_EQ(log.size(), 4u);
  const std::string prefixes[] = {"Velmarto7: ", "Velmarto9: ", "Velmarto16: ", "listPages: "};
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_TRUE(log[k].starts_with("\\admin\\spzs\\admin_Check.asp, " + prefixes[k])) << log[k];
  }
}

TEST_P(ProductReviewTest, GenerateColumnOnlyInTheApprovedViewWithStaticPagesOn) {
  struct Case {
    int html_off;
    std::string action;
    bool shown;
  } cases[] = {{1, "1", true}, {1, "0", false}, {0, "1", false}, {0, "0", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.html_off) + " " + c.action);
    PageHarness h(GetParam());
    AddProducts(h);
    SetConfig(h, "html_off", Variant(int32_t{c.html_off}));
    h.Query("action=" + c.action).AdminLogin("admin", {"41", "42"});
    EXPECT_EQ(Count(RunUpTo(h, kPage, kTableBlock), "width=\"59\""), c.shown ? 2 : 0);
  }
}

TEST_P(ProductReviewTest, FormValueBlocks) {
  PageHarness h(GetParam());
  h.Query("action=0&keywords=%3Cp%3E").AdminLogin("admin", {"41"});
  RunUpTo(h, kPage, 9);
  const std::string expected[] = {"&lt;p&gt;", "selected", "", "", "0", "&lt;p&gt;"};
  for (int b = 10; b <= 15; ++b) EXPECT_EQ(RunNext(h, b), expected[b - 10]) << "Velmarto" << b;
}

// A word the guard refuses ("sand" holds "and"): its line is written and the list still shows.
TEST_P(ProductReviewTest, GuardedWordStillSearches) {
  PageHarness h(GetParam());
  h.Exec("delete from productshow");
  const int member = AddMember(h, "paid1", 1, "华通电子");
  const int sand = AddProduct(h, {.gsid = member, .cpmc = "sand paper"});
  AddProduct(h, {.gsid = member, .cpmc = "glue"});
  h.Query("action=0&keywords=sand").AdminLogin("admin", {"41"});
  const std::string table = RunUpTo(h, kPage, kTableBlock);
  EXPECT_TRUE(h.Body().starts_with("请勿输入非法字符！"));
  EXPECT_EQ(ShownIds(table), std::vector<int>{sand});
}

// 21 products: page 1 the 20 highest ids, page 2 the remaining one; the pager keeps view and word.
TEST_P(ProductReviewTest, PagesTwentyProductsAtATime) {
  for (const std::string page : {"1", "2"}) {
    SCOPED_TRACE(page);
    PageHarness h(GetParam());
    h.Exec("delete from productshow");
    const int member = AddMember(h, "paid1", 1, "华通电子");
    std::vector<int> ids;
    for (int k = 0; k < 21; ++k) ids.insert(ids.begin(), AddProduct(h, {.gsid = member, .cpmc = "red lamp"}));
    h.Query("action=0&keywords=red+lamp&page=" + page).AdminLogin("admin", {"41"});
    const std::vector<int> shown = ShownIds(RunUpTo(h, kPage, kTableBlock));
    EXPECT_EQ(shown, page == "1" ? std::vector<int>(ids.begin(), ids.begin() + 20) : std::vector<int>{ids.back()});
    EXPECT_TRUE(Has(RunNext(h, kPagerBlock), "admin_check.asp?action=0&keywords=red+lamp&page=2"));
  }
}

// The delete removes the product's static page (both extensions) and its row; its picture stays,
// a product whose category ids are not whole numbers loses only its row, and an id without a
// row changes nothing.
TEST_P(ProductReviewTest, DeletesProductsWithTheirStaticPages) {
  PageHarness h(GetParam());
  h.Exec("delete from productshow");
  SetConfig(h, "html_shtml", Variant("shtml"));
  const int member = AddMember(h, "paid1", 1, "华通电子");
  const int a = AddProduct(h, {.gsid = member, .picture = "a.jpg"});
  const int b = AddProduct(h, {.gsid = member, .typeid_ = Variant::Null()});
  const int kept = AddProduct(h, {.gsid = member});
  const std::string a_page = "productshow/offerdetail/2-21-211-" + std::to_string(a);
  for (const std::string& p : {a_page + ".html", a_page + ".shtml", std::string("picture/a.jpg"),
                               "productshow/offerdetail/2--211-" + std::to_string(b) + ".html"}) {
    PutSiteFile(h, p);
  }
  h.Form("action=0&selAnnounce=" + std::to_string(a) + "%2C+" + std::to_string(b) + "%2C+99999")
      .AdminLogin("admin", {"41"});
  EXPECT_EQ(ShownIds(RunUpTo(h, kPage, kTableBlock)), std::vector<int>{kept});
  EXPECT_FALSE(ProductExists(h, a));
  EXPECT_FALSE(ProductExists(h, b));
  EXPECT_FALSE(SiteFileExists(h, a_page + ".html"));
  EXPECT_FALSE(SiteFileExists(h, a_page + ".shtml"));
  EXPECT_TRUE(SiteFileExists(h, "picture/a.jpg"));
  EXPECT_TRUE(SiteFileExists(h, "productshow/offerdetail/2--211-" + std::to_string(b) + ".html"));
  EXPECT_TRUE(h.ErrorLog().empty()) << h.ErrorLogTexts().front();
}

// The process stops after a product delete's commit, before its static pages go (the test hook
// raises there): the row is gone, its pages are recorded, and what the host runs at its next
// start removes them.
TEST_P(ProductReviewTest, StopAfterTheCommitLeavesThePagesToTheNextStart) {
  PageHarness h(GetParam());
  h.Exec("delete from productshow");
  SetConfig(h, "html_shtml", Variant("shtml"));
  const int member = AddMember(h, "paid1", 1, "华通电子");
  const int a = AddProduct(h, {.gsid = member});
  const int kept = AddProduct(h, {.gsid = member});
  const std::string a_page = "productshow/offerdetail/2-21-211-" + std::to_string(a);
  const std::string kept_page = "productshow/offerdetail/2-21-211-" + std::to_string(kept) + ".html";
  for (const std::string& p : {a_page + ".html", a_page + ".shtml", kept_page}) PutSiteFile(h, p);
  frame::SetAfterCommitHookForTests([] { throw std::runtime_error("stopped after the commit"); });
  h.Form("action=0&selAnnounce=" + std::to_string(a)).AdminLogin("admin", {"41"});
  RunUpTo(h, kPage, kTableBlock);
  frame::SetAfterCommitHookForTests({});
  EXPECT_FALSE(ProductExists(h, a));
  EXPECT_TRUE(SiteFileExists(h, a_page + ".html"));

  EXPECT_EQ(frame::FinishPendingRemovals(h.Db(), h.SiteRoot()), 2);
  EXPECT_FALSE(SiteFileExists(h, a_page + ".html"));
  EXPECT_FALSE(SiteFileExists(h, a_page + ".shtml"));
  EXPECT_TRUE(SiteFileExists(h, kept_page));
  EXPECT_EQ(vb::CLng(h.Scalar("select count(*) from Qv_pending_removal")), 0);
}

INSTANTIATE_TEST_SUITE_P(Db, ProductReviewTest, ado::testing::AllEngines(), ado::testing::EngineName);

}  // namespace
}  // namespace qv::pages
