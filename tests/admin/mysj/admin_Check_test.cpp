// Page tests of the paid-member offer review list (Class198, /admin/mysj/admin_Check.asp): the
// views and their codes, the intake's refusals, the row markup, search and mark, paging, and the
// batch delete of rows with their pictures and static pages, on both engines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/admin/lists/review_fixture.h"

namespace qv::pages {
namespace {

using frame::testing::Engine;
using namespace review_test;

constexpr std::string_view kPage = "Quelvarin.Class198";
constexpr int kRowsBlock = 18;
constexpr int kPagerBlock = 19;

class PaidOfferReviewTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override { QV_REQUIRE_ENGINE(GetParam()); }
};

// One offer of a paid member per view, and one of an ordinary member that no view lists.
struct ViewOffers {
  int paid = 0, v0 = 0, v1 = 0, v2 = 0, v3 = 0, ordinary = 0;
};
ViewOffers AddViewOffers(PageHarness& h) {
  h.Exec("delete from info");
  ViewOffers o;
  o.paid = AddMember(h, "paid1", 1, "华通电子", Variant(int32_t{85}));
  const int plain = AddMember(h, "plain1", 0, "明达机械");
  o.v0 = AddOffer(h, {.gsid = o.paid, .flag = 0, .jinji = 0});
  o.v1 = AddOffer(h, {.gsid = o.paid, .flag = 1, .jinji = 0});
  o.v2 = AddOffer(h, {.gsid = o.paid, .flag = 0, .jinji = 1});
  o.v3 = AddOffer(h, {.gsid = o.paid, .flag = 1, .jinji = 1});
  o.ordinary = AddOffer(h, {.gsid = plain, .flag = 0, .jinji = 0});
  return o;
}

// Each view lists its own offers for an administrator with its code; a missing code (or one
// that only contains it) sends the request to the error page before anything is listed.
TEST_P(PaidOfferReviewTest, EachViewNeedsItsOwnCode) {
  struct Case {
    std::string action;
    std::vector<std::string> codes;
    int ViewOffers::*listed;  // nullptr: refused
  } cases[] = {
      {"0", {"33"}, &ViewOffers::v0}, {"1", {"34"}, &ViewOffers::v1}, {"2", {"35"}, &ViewOffers::v2},
      {"3", {"35"}, &ViewOffers::v3}, {"0", {"34", "35"}, nullptr},   {"2", {"33", "34"}, nullptr},
      {"1", {"341"}, nullptr},  // a longer code holding 34 grants nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    PageHarness h(GetParam());
    const ViewOffers o = AddViewOffers(h);
    h.Query("action=" + c.action).AdminLogin("admin", c.codes);
    const std::string rows = RunUpTo(h, kPage, kRowsBlock);
    if (c.listed) {
      EXPECT_EQ(ShownIds(rows), std::vector<int>{o.*c.listed});
    } else {
      EXPECT_EQ(h.Location(), "../err.asp");
      EXPECT_EQ(rows, "");
    }
    EXPECT_TRUE(h.ErrorLog().empty());
  }
}

// The intake refuses a missing, malformed or unknown view before it deletes anything.
TEST_P(PaidOfferReviewTest, RefusesBadViewsAndDeletesNothing) {
  struct Case {
    std::string action;  // the form's "action" part; "" leaves the key out
    std::string body;    // what the response holds
    std::string location;
    int last_block;
  } cases[] = {
      {"", "<script language='javascript'>alert('您提交的信息不符合规范！');javascript:history.back(-1)</SCRIPT>",
       "", 6},
      {"action=&",
       "<script language='javascript'>alert('您提交的信息不符合规范！');javascript:history.back(-1)</SCRIPT>", "",
       6},
      {"action=abc&", "", "/login/chklogin.asp?login=4", 6},
      {"action=%20%20&", "", "/login/chklogin.asp?login=4", 6},
      {"action=7&", "", "../err.asp", 6},
      {"action=00&", "", "../err.asp", 6},
      {"action=1.0&", "", "../err.asp", 6},
      {"action=%201&", "", "../err.asp", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    PageHarness h(GetParam());
    const ViewOffers o = AddViewOffers(h);
    h.Form(c.action + "selAnnounce=" + std::to_string(o.v0) + "%2C+" + std::to_string(o.v1))
        .AdminLogin("admin", {"33", "34", "35"});
    h.Create(kPage);
    const frame::testing::RunOutcome run = h.RunBlocks();
    EXPECT_TRUE(run.aborted);
    EXPECT_EQ(run.blocks_run.back(), c.last_block);
    EXPECT_TRUE(h.Body().ends_with(c.body)) << h.Body();
    EXPECT_EQ(h.Location(), c.location);
    EXPECT_TRUE(OfferExists(h, o.v0));
    EXPECT_TRUE(OfferExists(h, o.v1));
    EXPECT_TRUE(h.ErrorLog().empty());
  }
}

TEST_P(PaidOfferReviewTest, SendsVisitorsWithoutAdministratorCookieToTheLogin) {
  PageHarness h(GetParam());
  h.Query("action=0");
  h.Create(kPage);
  const frame::testing::RunOutcome run = h.RunBlocks();
  EXPECT_EQ(run.blocks_run.back(), 5);
  EXPECT_TRUE(h.Body().ends_with("<script language='javascript'>this.location.href='../login.asp';</SCRIPT>"));
}

// The whole table of one reviewed offer with a title picture, in a view with the generate column.
TEST_P(PaidOfferReviewTest, WritesTheHeaderAndEveryPieceOfARow) {
  PageHarness h(GetParam());
  h.Exec("delete from info");
  SetConfig(h, "html_off", Variant(int32_t{1}));
  const int paid = AddMember(h, "paid1", 1, "华通电子", Variant(int32_t{85}));
  const int id =
      AddOffer(h, {.gsid = paid, .showname = "供应ABC电容", .flag = 1, .draw1 = "t1.gif", .html_pass = 1});
  h.Query("action=1&keywords=abc").AdminLogin("admin", {"34"});
  const std::string table = RunUpTo(h, kPage, kRowsBlock);
  const std::string n = std::to_string(id), g = std::to_string(paid);
  const std::string expected =
      "<TR height=25> \r\n"
      "<TD width=\"190\" height=\"20\" class=bodytitle><font color=\"#ff7300\"><b>供求标题</b></font></TD>\r\n"
      "<TD width=\"54\" class=bodytitle align=center><font color=\"#ff7300\"><b>类型</b></font></TD>\r\n"
      "      <TD width=\"306\" class=bodytitle><font color=\"#ff7300\"><b>发布公司</b></font></TD>\r\n"
      "      <TD width=\"137\" class=bodytitle><font color=\"#ff7300\"><b>发布时间</b></font></TD>\r\n"
      "      <TD width=\"57\" class=bodytitle align=\"center\"><font color=\"#ff7300\"><b>操作</b></font></TD>\r\n"
      "      <TD width=\"39\" class=bodytitle align=\"center\"><font color=\"#ff7300\"><b>生成</b></font></TD>\r\n"
      "      "
      "\r\n\t  <TD width=\"60\" class=bodytitle align=\"center\"><font color=\"#ff7300\"><b>操作</b></font></TD>\r\n"
      "      "
      "\r\n\t  <TD width=\"52\" align=\"center\" class=bodytitle><input type='submit' value='删除' "
      "onclick=\"{if(confirm('您确定执行的操作吗?')){this.document.even.submit();return true;}return false;}\"></TD>\r\n"
      "</TR>\r\n"
      "\r\n<TR height=\"20\"> \r\n"
      "<TD width=\"190\" class=forumRow><a title=\"点击进去查看此信息\" href=edit.asp?info_id=" +
      n + "&gsid=" + g +
      " target=\"_blank\">供应<font color=red>ABC</font>电容</a>&nbsp;\r\n"
      "  \r\n"
      "  \r\n  <img src=\"../images/pre.gif\" alt=\"包含标题图片：&lt;br&gt;&lt;img src=/picture/t1.gif border=1 \" border=\"0\">\r\n  \r\n"
      "  "
      "</td>\r\n"
      "<TD width=\"54\" class=forumRow align=center><a href=\"admin_check.asp?action=1&keywords=abc&type=卖\">供应</a></td>\r\n"
      "<TD width=\"306\" class=forumRow>\r\n"
      "<a href='../Company/edit.asp?id=" +
      g +
      "'>华通电子</a> <IMG src=\"../../images/trust1.gif\" alt=\"Zuv会员\" "
      "width=22 height=14 border=0 align=top> 85</td>\r\n"
      "<TD width=\"137\" class=forumRow>2008-6-20 8:30:00</td>\r\n"
      "<TD width=\"57\" class=forumRow align=\"center\">\r\n"
      "        <p align=\"center\"> <a title=\"点击将变成待审核信息\" href=\"shenghe1_check.asp?info_id=" +
      n +
      "&page=1&action=1&type=&keyworlds=abc\"> \r\n"
      "          <font color=\"#FF0000\">已审核</font></a>\r\n"
      "          \r\n</td>\r\n"
      "<TD width=\"39\" class=forumRow align=\"center\">  \r\n  \r\n"
      "  <p align=\"center\"> <strong> <font color=\"#008000\">√</font></strong>\r\n"
      "  \r\n</td>\r\n"
      "\r\n<TD width=\"60\" class=forumRow align=\"center\"><a href=\"../../admin/makehtml/tradeinfo/makedetail.asp?full=update&info_id=" +
      n +
      "\" title=\"点击生成此信息\" target=\"_blank\">生成</a></td>\r\n"
      "\r\n<TD width=\"52\" align=\"center\" class=forumRow><input type='checkbox' name='selAnnounce' value='" +
      n + "'></td>\r\n</TR>\r\n";
  EXPECT_EQ(table, expected);
  EXPECT_EQ(h.FieldValue("result").Text(), "供应<font color=red>ABC</font>电容");
  EXPECT_TRUE(h.ErrorLog().empty());
}

// The pieces that change with the row's values.
TEST_P(PaidOfferReviewTest, RowPiecesFollowTheOffer) {
  PageHarness h(GetParam());
  h.Exec("delete from info");
  const int paid = AddMember(h, "paid1", 1, "华通电子");
  AddOffer(h, {.gsid = paid, .type = "其他", .flag = 0, .draw = "a.gif", .draw2 = "c.gif", .html_pass = 0});
  h.Query("action=0").AdminLogin("admin", {"33"});
  const std::string row = RunUpTo(h, kPage, kRowsBlock);
  EXPECT_TRUE(Has(row, "<TD width=\"54\" class=forumRow align=center></td>\r\n"));  // no type link
  EXPECT_TRUE(Has(row, "<p align=\"center\"> <a  title=\"点击审核通过此信息\" href=\"shenghe_check.asp?info_id="));
  EXPECT_TRUE(Has(row, "          <font color=\"#008000\">未审核</font></a>\r\n"));
  EXPECT_TRUE(Has(row, "<font color=\"#FF0000\">×</font>"));
  EXPECT_EQ(Count(row, "../images/pre.gif"), 2);
  EXPECT_TRUE(
      Has(row, "src=/picture/a.gif border=1 \" border=\"0\">\r\n  \r\n  \r\n  \r\n  <img"));  // draw1 empty
  EXPECT_TRUE(h.ErrorLog().empty());
}

// A member who lost the paid membership after the list was read shows as ordinary.
TEST_P(PaidOfferReviewTest, MemberWhoLostThePaidMarkShowsAsOrdinary) {
  PageHarness h(GetParam());
  h.Exec("delete from info");
  const int paid = AddMember(h, "paid1", 1, "华通电子", Variant(int32_t{85}));
  AddOffer(h, {.gsid = paid});
  h.Query("action=0").AdminLogin("admin", {"33"});
  RunUpTo(h, kPage, 9);
  h.Exec("update Qv_User set flag=0 where id=?", {Variant(int32_t{paid})});
  const std::string row = RunNext(h, kRowsBlock);
  EXPECT_TRUE(
      Has(row, "<a href='../Company/edit.asp?id=" + std::to_string(paid) + "'>华通电子</a> (普)</td>\r\n"));
  EXPECT_FALSE(Has(row, "trust1.gif"));
}

// A member row that is gone stops the table at that row; what was written stays.
TEST_P(PaidOfferReviewTest, MissingMemberEndsTheTableAtItsRow) {
  PageHarness h(GetParam());
  h.Exec("delete from info");
  const int paid = AddMember(h, "paid1", 1, "华通电子");
  AddOffer(h, {.gsid = paid});
  h.Query("action=0").AdminLogin("admin", {"33"});
  RunUpTo(h, kPage, 9);
  h.Exec("delete from Qv_User where id=?", {Variant(int32_t{paid})});
  const std::string rows = RunNext(h, kRowsBlock);
  EXPECT_TRUE(rows.ends_with("<TD width=\"306\" class=forumRow>\r\n")) << rows;
  ASSERT_EQ(h.ErrorLogTexts().size(), 1u);
  EXPECT_TRUE(h.ErrorLogTexts()[0].starts_with("\\admin\\mysj\\admin_Check.asp, Velmarto18: "));
}

// The generate column: static pages on ("1" as a number) and any view but "0".
TEST_P(PaidOfferReviewTest, GenerateColumnNeedsStaticPagesAndAReviewedView) {
  struct Case {
    int html_off;
    std::string action;
    bool shown;
  } cases[] = {{1, "0", false}, {1, "1", true}, {1, "2", true}, {1, "3", true}, {0, "1", false}, {2, "3", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.html_off) + " " + c.action);
    PageHarness h(GetParam());
    AddViewOffers(h);
    SetConfig(h, "html_off", Variant(int32_t{c.html_off}));
    h.Query("action=" + c.action).AdminLogin("admin", {"33", "34", "35"});
    const std::string rows = RunUpTo(h, kPage, kRowsBlock);
    EXPECT_EQ(Count(rows, "<TD width=\"60\""), c.shown ? 2 : 0);  // header cell and row cell
    EXPECT_EQ(Has(rows, "makedetail.asp?full=update&info_id="), c.shown);
  }
}

// The type filter lists one kind, is written back for the form, and travels in every link.
TEST_P(PaidOfferReviewTest, TypeFilterListsOneKindAndTravelsInTheLinks) {
  PageHarness h(GetParam());
  h.Exec("delete from info");
  const int paid = AddMember(h, "paid1", 1, "华通电子");
  AddOffer(h, {.gsid = paid, .type = "卖"});
  const int buy = AddOffer(h, {.gsid = paid, .type = "买"});
  h.Query("action=0&type=%E4%B9%B0").AdminLogin("admin", {"33"});
  EXPECT_EQ(RunUpTo(h, kPage, 17), "买");
  const std::string rows = RunNext(h, kRowsBlock);
  EXPECT_EQ(ShownIds(rows), std::vector<int>{buy});
  EXPECT_TRUE(Has(rows, "<a href=\"admin_check.asp?action=0&keywords=&type=买\">求购</a>"));
  EXPECT_TRUE(Has(rows, "&action=0&type=%E4%B9%B0&keyworlds=\""));
  EXPECT_TRUE(Has(RunNext(h, kPagerBlock), "admin_check.asp?action=0&keywords=&type=%E4%B9%B0&page=1"));
  EXPECT_EQ(h.FieldValue("sql").Text(),
            "select info.*,Qv_User.flag as corflag from info,Qv_User where Qv_User.id=info.gsid and "
            "Qv_User.flag=1 and info.flag=0 and info.jinji=0 and info.type=? order by info_ID desc");
}

// The search word is matched as plain text and marked whatever its case. A word with an
// apostrophe (posted: in a query string the prologue's URL check refuses it) or an ampersand
// finds the title as the member's post stored it, and the links carry the word as typed, so
// that the next page searches for the same word.
TEST_P(PaidOfferReviewTest, SearchesAndMarksTitles) {
  struct Case {
    std::string word;  // URL-encoded
    bool posted;
    std::vector<std::string> marked;  // the titles shown
    std::string link_word;
  } cases[] = {
      {"abc", false, {"x<font color=red>ABC</font>x"}, "abc"},
      {"O%27Neil", true, {"<font color=red>O''Neil</font> 配件"}, "O%27Neil"},
      {"A%26B", false, {"<font color=red>A&amp;B</font> 电容"}, "A%26B"},
      {"a.b%5B", false, {"<font color=red>a.b[</font>c]"}, "a.b%5B"},
      {"", false, {"aXb[c", "a.b[c]", "A&amp;B 电容", "O''Neil 配件", "xABCx"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    PageHarness h(GetParam());
    h.Exec("delete from info");
    const int paid = AddMember(h, "paid1", 1, "华通电子");
    // Titles as the member's save stores them (through Replace_Text).
    for (const char* title : {"xABCx", "O''Neil 配件", "A&amp;B 电容", "a.b[c]", "aXb[c"}) {
      AddOffer(h, {.gsid = paid, .showname = title});
    }
    if (c.posted) {
      h.Form("action=0&keywords=" + c.word);
    } else {
      h.Query("action=0&keywords=" + c.word);
    }
    h.AdminLogin("admin", {"33"});
    const std::string rows = RunUpTo(h, kPage, kRowsBlock);
    ASSERT_EQ(ShownIds(rows).size(), c.marked.size());
    for (const std::string& m : c.marked) EXPECT_TRUE(Has(rows, " target=\"_blank\">" + m + "</a>")) << m;
    EXPECT_TRUE(Has(rows, "&keywords=" + c.link_word + "&type=卖\">"));
    EXPECT_TRUE(
        Has(RunNext(h, kPagerBlock), "admin_check.asp?action=0&keywords=" + c.link_word + "&type=&page=1"));
    EXPECT_TRUE(h.ErrorLog().empty());
  }
}

// A word the request guard refuses (an apostrophe, "and" inside a word): the guard's line is
// written, and the second prologue still opens the list, searched and marked.
TEST_P(PaidOfferReviewTest, GuardedWordStillSearches) {
  PageHarness h(GetParam());
  h.Exec("delete from info");
  const int paid = AddMember(h, "paid1", 1, "华通电子");
  AddOffer(h, {.gsid = paid, .showname = "standard parts"});
  AddOffer(h, {.gsid = paid, .showname = "other parts"});
  h.Query("action=0&keywords=standard").AdminLogin("admin", {"33"});
  const std::string rows = RunUpTo(h, kPage, kRowsBlock);
  EXPECT_TRUE(h.Body().starts_with("请勿输入非法字符！"));
  EXPECT_EQ(ShownIds(rows).size(), 1u);
  EXPECT_TRUE(Has(rows, "<font color=red>standard</font> parts"));
  EXPECT_EQ(RunUpTo(h, kPage, 16), "standard");
}

// The values for the host page's forms.
TEST_P(PaidOfferReviewTest, FormValueBlocks) {
  PageHarness h(GetParam());
  h.Query("action=2&keywords=%3Cb%3E&type=%3Ci%3E").AdminLogin("admin", {"35"});
  RunUpTo(h, kPage, 9);
  const std::string expected[] = {"&lt;b&gt;", "", "", "selected", "", "2", "&lt;b&gt;", "&lt;i&gt;"};
  for (int b = 10; b <= 17; ++b) EXPECT_EQ(RunNext(h, b), expected[b - 10]) << "Velmarto" << b;
}

// 45 offers: pages of 20, 20 and 5, newest first; a page past the end shows the first.
TEST_P(PaidOfferReviewTest, PagesTwentyOffersAtATime) {
  struct Case {
    std::string page;
    int first;  // index from the newest, 0-based
    int rows;
    std::string totals;
  } cases[] = {
      {"", 0, 20, "共 45 条信息 当前显示第 1 - 20 条 每页 20 条信息 共 3 页"},
      {"&page=2", 20, 20, "共 45 条信息 当前显示第 21 - 40 条 每页 20 条信息 共 3 页"},
      {"&page=3", 40, 5, "共 45 条信息 当前显示第 41 - 45 条 每页 20 条信息 共 3 页"},
      {"&page=4", 0, 20, "共 45 条信息 当前显示第 1 - 20 条 每页 20 条信息 共 3 页"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    PageHarness h(GetParam());
    h.Exec("delete from info");
    const int paid = AddMember(h, "paid1", 1, "华通电子");
    std::vector<int> ids;
    for (int k = 0; k < 45; ++k) ids.insert(ids.begin(), AddOffer(h, {.gsid = paid}));
    h.Query("action=0" + c.page).AdminLogin("admin", {"33"});
    const std::vector<int> shown = ShownIds(RunUpTo(h, kPage, kRowsBlock));
    EXPECT_EQ(shown, std::vector<int>(ids.begin() + c.first, ids.begin() + c.first + c.rows));
    const std::string pager = RunNext(h, kPagerBlock);
    EXPECT_TRUE(Has(pager, c.totals)) << pager;
    EXPECT_TRUE(Has(pager, " <a href=admin_check.asp?action=0&keywords=&type=&page=2>[2]</a> ") ||
                c.page == "&page=2");
    EXPECT_TRUE(h.ErrorLog().empty());
  }
}

TEST_P(PaidOfferReviewTest, EmptyViewWritesOnlyTheNoDataLine) {
  PageHarness h(GetParam());
  h.Exec("delete from info");
  h.Query("action=3").AdminLogin("admin", {"35"});
  EXPECT_EQ(RunUpTo(h, kPage, kRowsBlock), kNoData);
  EXPECT_EQ(RunNext(h, kPagerBlock), "");
  EXPECT_TRUE(h.ErrorLog().empty());
}

// The delete removes the ticked rows, their pictures and every static copy of their pages (the
// site's extension too, a buy offer's copy in the buy-offer folder too); "nopicture.gif", files
// of offers not ticked and files outside the site stay, and the list no longer shows the rows.
TEST_P(PaidOfferReviewTest, DeletesRowsPicturesAndStaticPages) {
  PageHarness h(GetParam());
  h.Exec("delete from info");
  SetConfig(h, "html_shtml", Variant("shtml"));
  SetConfig(h, "newspic", Variant("/UploadFile/infouppic/"));
  const int paid = AddMember(h, "paid1", 1, "华通电子");
  const int sell = AddOffer(h, {.gsid = paid, .type = "卖", .picture = "s1.jpg"});
  const int buy = AddOffer(h, {.gsid = paid,
                               .type = "买",
                               .sortid = Variant(int32_t{2}),
                               .typeid_ = Variant(int32_t{21}),
                               .typeid_2 = Variant::Null()});
  const int escape = AddOffer(h, {.gsid = paid, .picture = "../../../outside.gif"});
  const int folder = AddOffer(h, {.gsid = paid, .picture = "../x.gif"});
  const int kept = AddOffer(h, {.gsid = paid, .picture = "k.jpg"});
  auto page = [](int sortid, int typeid_, const std::string& typeid_2, int id) {
    return std::to_string(sortid) + "-" + std::to_string(typeid_) + "-" + typeid_2 + "-" + std::to_string(id);
  };
  const std::string sell_page = page(1, 11, "111", sell), buy_page = page(2, 21, "", buy),
                    kept_page = page(1, 11, "111", kept);
  const std::vector<std::string> gone = {"tradeinfo/offerdetail/" + sell_page + ".html",
                                         "tradeinfo/offerdetail/" + sell_page + ".shtml",
                                         "UploadFile/infouppic/s1.jpg",
                                         "tradeinfo/offerdetail/" + buy_page + ".html",
                                         "seller/offerdetail/" + buy_page + ".shtml",
                                         "seller/offerdetail/" + buy_page + ".html",
                                         "tradeinfo/offerdetail/" + page(1, 11, "111", escape) + ".html"};
  const std::vector<std::string> stay = {
      "UploadFile/infouppic/nopicture.gif", "UploadFile/x.gif", "UploadFile/infouppic/k.jpg",
      "tradeinfo/offerdetail/" + kept_page + ".html", "seller/offerdetail/" + sell_page + ".html"};
  for (const auto& p : gone) PutSiteFile(h, p);
  for (const auto& p : stay) PutSiteFile(h, p);
  const fs::path outside = PutFile(h.SiteRoot().parent_path(), "outside.gif");

  h.Form("action=0&selAnnounce=" + std::to_string(sell) + "%2C+" + std::to_string(buy) + "%2C+" +
         std::to_string(escape) + "%2C+" + std::to_string(folder))
      .AdminLogin("admin", {"33"});
  const std::string rows = RunUpTo(h, kPage, kRowsBlock);

  for (int id : {sell, buy, escape, folder}) EXPECT_FALSE(OfferExists(h, id)) << id;
  EXPECT_TRUE(OfferExists(h, kept));
  for (const auto& p : gone) EXPECT_FALSE(SiteFileExists(h, p)) << p;
  for (const auto& p : stay) EXPECT_TRUE(SiteFileExists(h, p)) << p;
  EXPECT_TRUE(fs::exists(outside));
  EXPECT_EQ(ShownIds(rows), std::vector<int>{kept});
  EXPECT_EQ(h.FieldValue("idlist").Text(), std::to_string(sell) + ", " + std::to_string(buy) + ", " +
                                               std::to_string(escape) + ", " + std::to_string(folder));
  EXPECT_EQ(h.FieldValue("log_id").Text(), std::to_string(folder));
  EXPECT_TRUE(h.ErrorLog().empty()) << h.ErrorLogTexts().front();
}

// One malformed piece refuses the whole list before anything is deleted.
TEST_P(PaidOfferReviewTest, MalformedIdListDeletesNothing) {
  for (const std::string list : {"%2C+abc%2C+", "%2C+%2C+", "%2C+99999999999%2C+"}) {
    SCOPED_TRACE(list);
    PageHarness h(GetParam());
    h.Exec("delete from info");
    const int paid = AddMember(h, "paid1", 1, "华通电子");
    const int a = AddOffer(h, {.gsid = paid, .picture = "a.jpg"});
    const int b = AddOffer(h, {.gsid = paid});
    PutSiteFile(h, "UploadFile/infouppic/a.jpg");
    PutSiteFile(h, "tradeinfo/offerdetail/1-11-111-" + std::to_string(a) + ".html");
    h.Form("action=0&selAnnounce=" + std::to_string(a) + list + std::to_string(b)).AdminLogin("admin", {"33"});
    h.Create(kPage);
    const frame::testing::RunOutcome run = h.RunBlocks();
    EXPECT_EQ(run.blocks_run.back(), 6);
    EXPECT_EQ(h.Location(), "/login/chklogin.asp?login=4");
    EXPECT_TRUE(OfferExists(h, a));
    EXPECT_TRUE(OfferExists(h, b));
    EXPECT_TRUE(SiteFileExists(h, "UploadFile/infouppic/a.jpg"));
    EXPECT_TRUE(SiteFileExists(h, "tradeinfo/offerdetail/1-11-111-" + std::to_string(a) + ".html"));
  }
}

// A picture that cannot be removed keeps its row (logged); the batch goes on with the next id.
TEST_P(PaidOfferReviewTest, PictureThatCannotBeRemovedKeepsItsRow) {
  PageHarness h(GetParam());
  h.Exec("delete from info");
  SetConfig(h, "newspic", Variant("/../"));
  const int paid = AddMember(h, "paid1", 1, "华通电子");
  const int a = AddOffer(h, {.gsid = paid, .picture = "a.jpg"});
  const int b = AddOffer(h, {.gsid = paid});
  h.Form("action=0&selAnnounce=" + std::to_string(a) + "%2C+" + std::to_string(b)).AdminLogin("admin", {"33"});
  RunUpTo(h, kPage, 6);
  EXPECT_TRUE(OfferExists(h, a));
  EXPECT_FALSE(OfferExists(h, b));
  ASSERT_EQ(h.ErrorLogTexts().size(), 1u);
  EXPECT_EQ(h.ErrorLogTexts()[0], "\\admin\\mysj\\admin_Check.asp, deleteannounce: Bad file name or number");
  EXPECT_EQ(h.FieldValue("action").Text(), "0");
}

INSTANTIATE_TEST_SUITE_P(Db, PaidOfferReviewTest, ado::testing::AllEngines(), ado::testing::EngineName);

}  // namespace
}  // namespace qv::pages
