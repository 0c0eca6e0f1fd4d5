// Page tests of the product list page (Class566, /productshow/offerlist/offerlist.asp): the
// static redirect, the id checks, the category lookup, the rows with their cells and messenger
// slots, paging and the pager, the category counts, the passing-over mode with a missing parent
// category, and the demo page, on both engines.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/productshow/fixture.h"

namespace qv::pages::products_test {
namespace {

using frame::testing::Engine;

constexpr std::string_view kList = "Quelvarin.Class566";
constexpr std::string_view kCategory = "sortid=9&typeid=91&typeid2=911";
constexpr std::string_view kFieldTemplate =
    "BODY={Qv_L_BODY}\nTRUST={Qv_L_TRUST}\nTM={Qv_TM_ONLINE}\nTITLE={Qv_L_TITLE}|{Qv_L_SORT}|{Qv_L_TYPE}\n"
    "IDS={Qv_L_LINKID}|{Qv_L_SEARID}|{Qv_L_LINKSORTID}|{Qv_L_LINKTYPEID}\n"
    "COUNTS={Qv_L_TOTALREC}{Qv_L_TOTALPRO}{Qv_L_TOTALCOR}\nSTATS={Qv_sort_all}|{Qv_formatnumberUser}";

const std::string kPagerOpen =
    "<br><TABLE width=100% border=0 align=center cellPadding=1 cellSpacing=0 style='BORDER-TOP: #9C9A9C 1px solid;"
    "BORDER-Bottom: #9C9A9C 1px solid'><TBODY><TR><TD><TABLE cellSpacing=0 cellPadding=4 width=100% border=0>"
    "<TBODY><TR><TD class=M noWrap align=middle>";
const std::string kPagerClose = "</TD></TR></TBODY></TABLE></TD></TR></TBODY></TABLE>";

class ProductListPage : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override { QV_REQUIRE_ENGINE(GetParam()); }

  // A fresh harness with the test member (paid, no messenger number), the test category and
  // the field template.
  PageHarness& Fixture(const Member& m = {}, const CategoryPath& c = {}) {
    h_.reset();  // one harness at a time: each sets the thread's clock and log folder
    h_ = std::make_unique<PageHarness>(GetParam());
    AddMember(*h_, m);
    AddCategory(*h_, c);
    SetTemplate(*h_, "productshow_type2", kFieldTemplate);
    return *h_;
  }
  std::string Field(std::string_view name) { return h_->FieldValue(name).Text(); }
  // The product names shown in the rows, in order.
  static std::vector<std::string> Shown(const std::string& body) {
    std::vector<std::string> names;
    constexpr std::string_view kName = "<SPAN class=lh15>";
    for (size_t p = body.find(kName); p != std::string::npos; p = body.find(kName, p + 1)) {
      size_t b = p + kName.size();
      names.push_back(body.substr(b, body.find("</SPAN>", b) - b));
    }
    return names;
  }

  std::unique_ptr<PageHarness> h_;
};

TEST_P(ProductListPage, StaticCategoryListsRedirectToTheCopy) {
  struct Case {
    int html_off, sort_off;
    std::string query;
    std::string location;  // "" = the dynamic page
  } cases[] = {
      {1, 1, "sortid=3&typeid=12&typeid2=105", "3-12-105.html"},
      {1, 1, std::string(kCategory), "9-91-911.html"},
      {1, 0, std::string(kCategory), ""},
      {0, 1, std::string(kCategory), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query + " " + std::to_string(c.html_off) + std::to_string(c.sort_off));
    PageHarness& h = Fixture();
    SetStaticPages(h, Variant(int32_t{c.html_off}), Variant(int32_t{c.sort_off}));
    h.Query(c.query);
    const auto run = h.Run(kList);
    EXPECT_EQ(h.Location(), c.location);
    EXPECT_EQ(run.aborted, !c.location.empty());
    EXPECT_EQ(h.Body().empty(), !c.location.empty());
    EXPECT_TRUE(h.ErrorLog().empty()) << h.ErrorLogTexts().front();
  }
}

// Both switches are compared as numbers, the second also when the first is off: an empty
// column fails the test with one line of the block, and nothing is written.
TEST_P(ProductListPage, EmptyStaticSwitchIsLoggedAndWritesNothing) {
  struct Case {
    Variant html_off, sort_off;
  } cases[] = {
      {Variant::Null(), Variant(int32_t{1})},
      {Variant(int32_t{0}), Variant::Null()},
      {Variant(int32_t{1}), Variant::Null()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html_off.Text() + "/" + c.sort_off.Text());
    PageHarness& h = Fixture();
    SetStaticPages(h, c.html_off, c.sort_off);
    h.Query(std::string(kCategory));
    const auto run = h.Run(kList);
    EXPECT_FALSE(run.aborted);
    EXPECT_EQ(h.Location(), "");
    EXPECT_EQ(h.Body(), "");
    EXPECT_EQ(h.ErrorLogTexts(),
              std::vector<std::string>{"\\productshow\\offerlist\\offerlist.asp, Velmarto4: Type mismatch"});
  }
}

// A request the prologue's guard refuses: no settings, so the empty switches count as 0; the
// block goes the dynamic way, fails at the template without a connection and logs one line.
TEST_P(ProductListPage, GuardRefusalLeavesOnlyTheGuardMessage) {
  PageHarness& h = Fixture();
  SetStaticPages(h, Variant(int32_t{1}), Variant(int32_t{1}));  // not loaded, so not used
  AddProducts(h, {.count = 2});
  h.Query(std::string(kCategory) + "&keyword=count");
  const auto run = h.Run(kList);
  EXPECT_FALSE(run.aborted);
  EXPECT_EQ(h.Location(), "");
  EXPECT_EQ(h.Body(), "请勿输入非法字符！");
  ASSERT_EQ(h.ErrorLogTexts().size(), 1u);
  EXPECT_EQ(h.ErrorLogTexts()[0].rfind("\\productshow\\offerlist\\offerlist.asp, Velmarto4: ", 0), 0u);
  EXPECT_TRUE(h.FieldValue("Qv_allinfo_sale").is_empty());  // no counter ran
}

TEST_P(ProductListPage, MalformedIdsRedirectToTheRefusalPage) {
  const std::string queries[] = {"typeid=91&typeid2=911", "sortid=&typeid=91&typeid2=911",
                                 "sortid=abc&typeid=91&typeid2=911", "sortid=9&typeid=91",
                                 "sortid=9&typeid=%20&typeid2=911"};
  for (int static_pages = 0; static_pages <= 1; ++static_pages) {
    for (const std::string& q : queries) {
      SCOPED_TRACE(q);
      PageHarness& h = Fixture();
      SetStaticPages(h, Variant(int32_t{static_pages}), Variant(int32_t{static_pages}));
      h.Query(q);
      EXPECT_TRUE(h.Run(kList).aborted);
      EXPECT_EQ(h.Location(), "/login/chklogin.asp?login=4");
    }
  }
}

// The category query names one row: any other position, or ids that do not belong together,
// write nothing and close the connection.
TEST_P(ProductListPage, CategoryLookup) {
  struct Case {
    std::string query;
    bool written;
    bool conn_closed;
    std::string log;
  } cases[] = {
      {std::string(kCategory), true, true, ""},
      {std::string(kCategory) + "&page=0", true, true, ""},
      {std::string(kCategory) + "&page=-5", true, true, ""},
      {std::string(kCategory) + "&page=2", false, true, ""},
      {"sortid=8&typeid=91&typeid2=911", false, true, ""},
      {"sortid=9&typeid=92&typeid2=911", false, true, ""},
      {"sortid=9&typeid=91&typeid2=912", false, true, ""},
      {std::string(kCategory) + "&page=abc", false, false,
       "\\productshow\\offerlist\\offerlist.asp, Velmarto4: Type mismatch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    PageHarness& h = Fixture();
    AddProducts(h, {.count = 2});
    h.Query(c.query);
    h.Run(kList);
    EXPECT_EQ(!h.Body().empty(), c.written);
    EXPECT_EQ(h.FieldValue("conn").is_nothing(), c.conn_closed);
    if (c.log.empty()) {
      EXPECT_TRUE(h.ErrorLog().empty()) << h.ErrorLogTexts().front();
    } else {
      EXPECT_EQ(h.ErrorLogTexts(), std::vector<std::string>{c.log});
    }
  }
}

TEST_P(ProductListPage, EmptyCategoryStillFillsItsFields) {
  Member m;
  m.typeid_2 = 911;  // a listed company of the category
  PageHarness& h = Fixture(m);
  h.Query(std::string(kCategory));
  h.Run(kList);
  EXPECT_EQ(Field("Qv_L_BODY"),
            "<br><br><div align='center' class='s'>此类暂无产品信息</div><br>" + kPagerOpen + kPagerClose);
  EXPECT_EQ(Field("Qv_L_TRUST"),
            "<A href='/search/searchproduct.asp?typeid_2=911&show=trust_score' class=S><font color=#666666>"
            "按Zuv<br>指数排序</font></A>");
  const std::string body = h.Body();
  EXPECT_TRUE(Contains(body, "\nTM=\n"));
  EXPECT_TRUE(Contains(body, "\nTITLE=测试小类|测试大类|测试中类\n"));
  EXPECT_TRUE(Contains(body, "\nIDS=9-91-911|911|9|9-91\n"));
  EXPECT_TRUE(Contains(body, "\nCOUNTS=(0)(0)(1)\n")) << body;
  EXPECT_TRUE(h.FieldValue("conn").is_nothing());
  EXPECT_TRUE(h.ErrorLog().empty()) << h.ErrorLogTexts().front();
}

// 45 products, 20 a page: "page2" picks the list page; past the last, or not a page, gives 1.
TEST_P(ProductListPage, ListPages) {
  struct Case {
    std::string page2;
    int rows;
    std::string totals;
  } cases[] = {
      {"", 20, "共 45 条信息 当前显示第 1 - 20 条 每页 20 条信息 共 3 页"},
      {"&page2=2", 20, "共 45 条信息 当前显示第 21 - 40 条 每页 20 条信息 共 3 页"},
      {"&page2=3", 5, "共 45 条信息 当前显示第 41 - 45 条 每页 20 条信息 共 3 页"},
      {"&page2=4", 20, "共 45 条信息 当前显示第 1 - 20 条 每页 20 条信息 共 3 页"},
      {"&page2=0", 20, "共 45 条信息 当前显示第 1 - 20 条 每页 20 条信息 共 3 页"},
      {"&page2=-1", 20, "共 45 条信息 当前显示第 1 - 20 条 每页 20 条信息 共 3 页"},
      {"&page2=x", 20, "共 45 条信息 当前显示第 1 - 20 条 每页 20 条信息 共 3 页"},
      {"&page2=2.5", 20, "共 45 条信息 当前显示第 21 - 40 条 每页 20 条信息 共 3 页"},  // halves to even
  };
  std::set<std::string> seen;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page2);
    PageHarness& h = Fixture();
    AddProducts(h, {.count = 45});
    h.Query(std::string(kCategory) + c.page2);
    h.Run(kList);
    const std::vector<std::string> names = Shown(Field("Qv_L_BODY"));
    EXPECT_EQ(static_cast<int>(names.size()), c.rows);
    EXPECT_TRUE(Contains(Field("Qv_L_BODY"), c.totals));
    if (c.page2 == "" || c.page2 == "&page2=2" || c.page2 == "&page2=3") seen.insert(names.begin(), names.end());
    EXPECT_TRUE(h.ErrorLog().empty()) << h.ErrorLogTexts().front();
  }
  EXPECT_EQ(seen.size(), 45u);  // the three pages show every product once
}

TEST_P(ProductListPage, PagerOfThreePages) {
  PageHarness& h = Fixture();
  AddProducts(h, {.count = 45});
  h.Query(std::string(kCategory) + "&page2=2");
  h.Run(kList);
  auto link = [](int n) { return "{Qv_hrefnext(3,9,91,911,0," + std::to_string(n) + ")}"; };
  const std::string pager =
      "<span disabled>【←前10页</span>&nbsp;"
      " <a href=" +
      link(1) + ">[1]</a> <font color=#FF0000>[<b>2</b>]</font> <a href=" + link(3) +
      ">[3]</a> "
      "&nbsp;<span disabled>后10页→】"
      " 直接到第 <select onchange=if(this.options[this.selectedIndex].value!=''){location=this.options[this.selectedIndex].value;}>"
      "<option value=" +
      link(1) + ">1</option><option value=" + link(2) +
      "selected>2</option>"
      "<option value=" +
      link(3) +
      ">3</option></select> 页<Br><Br>"
      "&nbsp;&nbsp;共 45 条信息 当前显示第 21 - 40 条 每页 20 条信息 共 3 页";
  const std::string body_field = Field("Qv_L_BODY");
  EXPECT_EQ(body_field.substr(body_field.size() - pager.size() - kPagerClose.size()), pager + kPagerClose);
  // In the page the labels are addresses of this list's pages.
  EXPECT_TRUE(Contains(h.Body(), "<a href=\"offerlist.asp?sortid=9&typeid=91&typeid2=911&page2=3\">[3]</a>"));
  EXPECT_TRUE(Contains(
      h.Body(), "<option value=\"offerlist.asp?sortid=9&typeid=91&typeid2=911&page2=2\"selected>2</option>"));
}

// Blocks of ten page numbers over 25 list pages.
TEST_P(ProductListPage, PagerBlocksOfTen) {
  auto link = [](int n) { return "{Qv_hrefnext(3,9,91,911,0," + std::to_string(n) + ")}"; };
  struct Case {
    int page;
    std::vector<std::string> present, absent;
  } cases[] = {
      {11,
       {"<span disabled>【</span><a href=" + link(1) +
            ">←前10页</a>&nbsp;<font color=#FF0000>[<b>11</b>]</font> <a href=" + link(12) + ">[12]</a> ",
        " <a href=" + link(20) + ">[20]</a> &nbsp;<a href=" + link(21) + ">后10页→</a><span disabled>】"},
       {"[10]", ">[11]</a>", "[21]"}},
      {21,
       {"<span disabled>【</span><a href=" + link(11) + ">←前10页</a>&nbsp;<font color=#FF0000>[<b>21</b>]</font>",
        " <a href=" + link(25) + ">[25]</a> &nbsp;<span disabled>后10页→】"},
       {"[20]", "[26]"}},
      {3,
       {"<span disabled>【←前10页</span>&nbsp; <a href=" + link(1) + ">[1]</a> ",
        " <a href=" + link(10) + ">[10]</a> &nbsp;<a href=" + link(11) + ">后10页→</a>"},
       {"[11]"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    PageHarness& h = Fixture();
    AddProducts(h, {.count = 500});
    h.Query(std::string(kCategory) + "&page2=" + std::to_string(c.page));
    h.Run(kList);
    const std::string body = Field("Qv_L_BODY");
    const std::string bar = body.substr(body.find(kPagerOpen) + kPagerOpen.size());
    const std::string numbers = bar.substr(0, bar.find(" 直接到第 "));
    for (const std::string& s : c.present) EXPECT_TRUE(Contains(numbers, s)) << s << "\n" << numbers;
    for (const std::string& s : c.absent) EXPECT_FALSE(Contains(numbers, s)) << s;
    EXPECT_EQ(Count(bar, "<option value="), 25);
    EXPECT_TRUE(Contains(bar, "<option value=" + link(c.page) + "selected>"));
  }
}

// The cells of a row for a paid member with a thumbnail and a messenger number, and for an
// Labels in what members wrote show as typed and bring nothing into the expansion.
TEST_P(ProductListPage, LabelsInMemberTextShowAsTyped) {
  Member paid;
  paid.city = "{Qv_L_BODY}";
  paid.qymc = "{Qv_L_TITLE}公司";
  PageHarness& h = Fixture(paid);
  Product a;
  a.id = 1001;
  a.sortid = 9, a.type_id = 91, a.typeid_2 = 911;
  a.cpmc = "{Qv_L_BODY}品";
  AddProduct(h, a);
  h.Query(std::string(kCategory));
  h.Run(kList);
  const std::string body = h.Body();
  EXPECT_TRUE(Contains(body, "<SPAN class=lh15>&#123;Qv_L_BODY&#125;品</SPAN>")) << body;
  EXPECT_TRUE(Contains(body, "&#123;Qv_L_TITLE&#125;公司"));
  EXPECT_TRUE(Contains(body, "<div align=center>广东&#123;Qv_L_BODY&#125;</div>"));
  EXPECT_FALSE(Contains(body, "{Qv_L_"));
  EXPECT_TRUE(h.ErrorLog().empty()) << h.ErrorLogTexts().front();
}

// ordinary member abroad with only a large picture.
TEST_P(ProductListPage, RowCells) {
  Member paid;
  paid.tm = "10001";
  PageHarness& h = Fixture(paid);
  Member plain;
  plain.id = 502;
  plain.user = "plain";
  plain.flag = 0;
  plain.country = "日本";
  AddMember(h, plain);
  Product a;
  a.id = 1001;
  a.sortid = 9, a.type_id = 91, a.typeid_2 = 911;
  a.cpmc = "甲产品";
  a.picture_summ = "t.jpg";
  a.picture = "p.jpg";
  AddProduct(h, a);
  Product b = a;
  b.id = 1002;
  b.gsid = 502;
  b.cpmc = "乙产品";
  b.picture_summ = "nopicture.gif";
  AddProduct(h, b);
  h.Query(std::string(kCategory));
  h.Run(kList);
  const std::string body = Field("Qv_L_BODY");
  const std::string first =
      "<TABLE width=100% height=85 border=0 align=center cellPadding=0 cellSpacing=1><TBODY><TR bgColor=#ffffff>"
      "<TD align=middle width=15%\\><TABLE class=porductborder height=64 cellSpacing=0 cellPadding=0 width=64 border=0>"
      "<TBODY><TR><TD align=middle><A href='../offerdetail/{Qv_href(4,9,91,911,1001)}' target=_blank class=s>"
      "<IMG src=../../picture/t.jpg border=0></A></TD></TR></TBODY></TABLE></TD>"
      "<TD class=cate width=40%><A class=M href=\"../offerdetail/{Qv_href(4,9,91,911,1001)}\" target=_blank>"
      "<SPAN class=lh15>甲产品</SPAN></A><BR><FONT color=#009900>"
      "<A href=\"/company/cardtest\" target=_blank><FONT color=#666666>测试电子有限公司</FONT></A>"
      "<FONT color=#666666><BR><A href=\"/company/cardtest\" target=_blank><FONT color=#666666>该会员所有产品</FONT></A> "
      "<A href=\"http://localhost:8080/company/cardtest\" target=_blank><FONT color=#666666>查看该会员企业网站</FONT></A>"
      "</FONT></FONT></TD>"
      "<TD align=middle width=10%\\><IMG height=14 alt=Zuv指数 src=/images/trust1.gif width=22 align=absMiddle border=0>"
      "<BR><a href=/company/cardtest target=_blank title=Zuv指数><FONT class=c><b>70</b></FONT></A></TD>"
      "<TD class=s align=middle width=15%\\><div align=center>广东深圳</div></TD>"
      "<TD class=text13 align=middle width=12%><div align=center>\r\n"
      "<script>\r\n"
      "if (online[0]==0)\r\n"
      "document.write(\"<a href=javascript:void(null) class='lh15 s' onClick=\\\"if(document.getElementById('T1').style.display!='block')"
      "{document.getElementById('T1').style.display='block'}else{document.getElementById('T1').style.display='none'}\\\">"
      "<img SRC=/images/list_mytlogo_offline.gif border=0><br>发送留言</a><br><div id=T1 style='display:none'>"
      "<table width=80 border=0 cellspacing=1 cellpadding=4 bgcolor=#000000><tr bgcolor=#FFFFCC>"
      "<td align=center class=s><a href=/member/getprice/message_product.asp?id=1001 target=_blank>网站留言</a></td>"
      "<td align=center class=s><a href=javascript:SendMsg('Tencent://Message/?Menu=YES&Exe=TM&Uin=10001')>用TM留言</a></td>"
      "</tr></table></div>\");\r\n"
      "else\r\n"
      "document.write(\"<a href=javascript:SendMsg('Tencent://Message/?Menu=YES&Exe=TM&Uin=10001') class='lh15 s'>"
      "<img SRC=/images/list_mytlogo_online.gif border=0><br>立即洽谈</a>\");\r\n"
      "</SCRIPT>\r\n"
      "</div></TD></TR></TBODY></TABLE><br>";
  EXPECT_EQ(body.substr(0, first.size()), first);
  const std::string second = body.substr(first.size(), body.find(kPagerOpen) - first.size());
  EXPECT_TRUE(Contains(second, "<TR bgColor=#f6f6f6>"));
  EXPECT_TRUE(Contains(second, "<A class=s href=../offerdetail/{Qv_href(4,9,91,911,1002)} target=_blank>"
                               "<IMG src=../../picture/p.jpg onload=\"javascript:if(this.height>this.width)"
                               "{this.height=64}else{this.width=64}\" border=0> </A>"));
  EXPECT_TRUE(Contains(second, "<SPAN class=lh15>乙产品</SPAN></A><BR><FONT color=#009900><FONT color=#666666><BR>"
                               "</FONT></FONT></TD><TD align=middle width=10%\\></TD>"));
  EXPECT_TRUE(Contains(second, "<div align=center>日本</div>"));
  EXPECT_TRUE(Contains(second, "<div align=center>\r\n<a href=/member/getprice/message_product.asp?id=1002 "
                               "target=_blank class='lh15 S'>未使用TM通讯<br>请用网站留言</a>\r\n</div></TD>"));
  EXPECT_EQ(Field("Qv_TM_ONLINE"), "10001:");
  // The detail labels become addresses of the detail pages.
  EXPECT_TRUE(Contains(h.Body(), "href='../offerdetail/detail.asp?sortid=9&typeid=91&typeid2=911&ttid=1001'"));
}

// 20 rows with messenger numbers fill the slots T1 to T20; rows without one do not count.
TEST_P(ProductListPage, MessengerSlots) {
  {
    PageHarness& h = Fixture();
    for (int k = 0; k < 20; ++k) {
      Member m;
      m.id = 600 + k;
      m.user = "tm" + std::to_string(k);
      m.tm = std::to_string(20000 + k);
      AddMember(h, m);
      AddProducts(h, {.count = 1, .first_id = 2000 + k, .gsid = 600 + k});
    }
    h.Query(std::string(kCategory));
    h.Run(kList);
    const std::string body = Field("Qv_L_BODY");
    EXPECT_TRUE(Contains(body, "if (online[0]==0)"));
    EXPECT_TRUE(Contains(body, "if (online[19]==0)"));
    EXPECT_TRUE(Contains(body, "id=T20 "));
    EXPECT_FALSE(Contains(body, "online[20]"));
    const std::string ids = Field("Qv_TM_ONLINE");
    EXPECT_EQ(Count(ids, ":"), 20);
    std::set<std::string> distinct;
    for (size_t b = 0, e; (e = ids.find(':', b)) != std::string::npos; b = e + 1)
      distinct.insert(ids.substr(b, e - b));
    EXPECT_EQ(distinct.size(), 20u);
    EXPECT_TRUE(distinct.count("20000") && distinct.count("20019"));
  }
  {
    // tm, none, tm: the second number is T2 / online[1].
    PageHarness& h = Fixture();
    for (int k = 0; k < 3; ++k) {
      Member m;
      m.id = 600 + k;
      m.user = "tm" + std::to_string(k);
      m.tm = k == 1 ? "" : std::to_string(30000 + k);
      AddMember(h, m);
      AddProducts(h, {.count = 1, .first_id = 2000 + k, .gsid = 600 + k});
    }
    h.Query(std::string(kCategory));
    h.Run(kList);
    const std::string body = Field("Qv_L_BODY");
    EXPECT_EQ(Count(body, "<script>"), 2);
    EXPECT_TRUE(Contains(body, "online[1]"));
    EXPECT_TRUE(Contains(body, "id=T2 "));
    EXPECT_FALSE(Contains(body, "T3"));
    EXPECT_EQ(Count(Field("Qv_TM_ONLINE"), ":"), 2);
  }
}

// A product whose member row is gone is not listed; the product counter counts it anyway.
TEST_P(ProductListPage, ProductsWithoutTheirMemberAreNotListed) {
  PageHarness& h = Fixture();
  AddProducts(h, {.count = 3});
  AddProducts(h, {.count = 2, .first_id = 1101, .gsid = 999});
  h.Exec(
      "insert into productshow (id, cpmc, Sortid, typeid, typeid_2, gsid, flag) values (1201, 'x', 9, 91, 911, 501, 0)");
  h.Query(std::string(kCategory));
  h.Run(kList);
  EXPECT_EQ(Shown(Field("Qv_L_BODY")).size(), 3u);
  EXPECT_TRUE(Contains(Field("Qv_L_BODY"), "共 3 条信息"));
  EXPECT_EQ(Field("Qv_L_TOTALPRO"), "(5)");
}

// Past page 1 the list reads a page's keys first and then the page's rows. Every page shows the
// rows, in the order, that reading the joined statement of products and members page by page
// gives: a category of a few thousand products of three members, with unapproved products,
// another category's products between them, ids out of the order of insertion and rows
// rewritten since (PostgreSQL moves a rewritten row to the table's end); first with products of
// a member that is gone (the member with the lowest id, whose products SQLite's index lists
// first), then without them.
TEST_P(ProductListPage, PagesAreThoseOfTheJoinedStatement) {
  PageHarness& h = Fixture();
  for (int id : {502, 503}) {
    Member m;
    m.id = id;
    m.user = "member" + std::to_string(id);
    m.qymc = "公司" + std::to_string(id);
    AddMember(h, m);
  }
  constexpr int kRows = 3000;
  std::string sql;
  for (int k = 0; k < kRows; ++k) {
    const int id = 2001 + (k * 7919) % kRows;
    const int category = k % 7 == 3 ? 912 : 911;
    const int member = k % 37 == 5 ? 500 : 501 + k % 3;
    const int flag = k % 11 == 4 ? 0 : 1;
    sql += sql.empty() ? "insert into productshow (id, cpmc, picture, picture_summ, Sortid, typeid, typeid_2, "
                         "gsid, flag) values "
                       : ",";
    sql += "(" + std::to_string(id) + ",'产品" + std::to_string(id) + "','','',9,91," + std::to_string(category) +
           "," + std::to_string(member) + "," + std::to_string(flag) + ")";
    if (k % 500 == 499) h.Exec(std::exchange(sql, ""));
  }
  h.Exec("update productshow set cpgg='新' where id % 5 = 0");

  // The names on list page `page` of the joined statement, read as a list's record set pages.
  auto joined_page = [&](int page) {
    ado::Recordset rs;
    rs.Open("select productshow.*,Qv_User.id as corid,Qv_User.flag as corflag,Qv_User.qymc,Qv_User.tm,"
            "Qv_User.[user],Qv_User.country,Qv_User.sf,Qv_User.city,Qv_User.web,Qv_User.url,"
            "Qv_User.trust_score from productshow inner join Qv_User on Qv_User.id=productshow.gsid "
            "where productshow.typeid_2=? and productshow.flag=1",
            h.Connect(), ado::adOpenKeyset, ado::adLockReadOnly, {Variant(911)});
    rs.SetPageSize(20);
    rs.SetAbsolutePage(page);
    std::vector<std::string> names;
    for (int k = 0; k < 20 && !rs.Eof(); ++k, rs.MoveNext()) names.push_back(rs.Get("cpmc").Text());
    return names;
  };
  // With the products of the member that is gone, and without them (then the keys of a page past
  // the first come from the product table alone).
  for (bool orphans : {true, false}) {
    SCOPED_TRACE(orphans ? "some products without their member" : "every product with its member");
    if (!orphans) h.Exec("delete from productshow where gsid=500");
    const int total = vb::CLng(h.Scalar("select count(*) from productshow inner join Qv_User on "
                                        "Qv_User.id=productshow.gsid where productshow.typeid_2=911 and "
                                        "productshow.flag=1"));
    const int approved = vb::CLng(h.Scalar("select count(*) from productshow where typeid_2=911 and flag=1"));
    ASSERT_EQ(approved > total, orphans);
    const int pages = (total + 19) / 20;
    ASSERT_GT(pages, 100);
    ASSERT_NE(total % 20, 0);  // a short last page
    // The first, a middle, the last pages and pages past the last (which show the first).
    for (int page : {1, 2, pages / 2, pages - 1, pages, pages + 1, 1000}) {
      SCOPED_TRACE(page);
      h.Query(std::string(kCategory) + "&page2=" + std::to_string(page));
      h.Run(kList);
      EXPECT_EQ(Shown(Field("Qv_L_BODY")), joined_page(page > pages ? 1 : page));
      EXPECT_TRUE(Contains(Field("Qv_L_BODY"), "共 " + std::to_string(total) + " 条信息"));
      EXPECT_EQ(Field("Qv_L_TOTALPRO"), "(" + std::to_string(approved) + ")");
      EXPECT_TRUE(h.ErrorLog().empty()) << h.ErrorLogTexts().front();
    }
  }
}

// A third-level category whose parent rows are missing: the page fails in the logging mode and
// is written with the missing names empty in the passing-over mode.
TEST_P(ProductListPage, MissingParentCategory) {
  CategoryPath orphan;
  orphan.type_name = "";  // no second-level row
  struct Case {
    std::string extra;
    int products;
    bool written;
  } cases[] = {
      {"", 3, false},
      {"&page2=1", 3, true},
      {"&page2=1", 0, false},  // no rows: the block stays in the logging mode
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extra + " " + std::to_string(c.products));
    PageHarness& h = Fixture({}, orphan);
    if (c.products) AddProducts(h, {.count = c.products});
    h.Query(std::string(kCategory) + c.extra);
    h.Run(kList);
    EXPECT_EQ(!h.Body().empty(), c.written);
    if (c.written) {
      EXPECT_TRUE(Contains(h.Body(), "\nTITLE=测试小类|测试大类|\n"));
      EXPECT_EQ(Shown(Field("Qv_L_BODY")).size(), 3u);
      EXPECT_TRUE(h.ErrorLog().empty()) << h.ErrorLogTexts().front();
    } else {
      ASSERT_EQ(h.ErrorLogTexts().size(), 1u);
      EXPECT_EQ(h.ErrorLogTexts()[0].rfind("\\productshow\\offerlist\\offerlist.asp, Velmarto4: ", 0), 0u);
    }
  }
}

// A row column the page reads is missing (a product table without picture_summ): every row fails
// as it is read, so the page fails in the logging mode and is written without rows, its pager
// still there, in the passing-over mode.
TEST_P(ProductListPage, MissingRowColumn) {
  struct Case {
    std::string extra;
    bool written;
  } cases[] = {{"", false}, {"&page2=1", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extra);
    PageHarness& h = Fixture();
    AddProducts(h, {.count = 3});
    h.Exec("alter table productshow rename column picture_summ to picture_small");
    h.Query(std::string(kCategory) + c.extra);
    h.Run(kList);
    EXPECT_EQ(!h.Body().empty(), c.written);
    if (c.written) {
      const std::string body = Field("Qv_L_BODY");
      EXPECT_TRUE(Shown(body).empty());
      EXPECT_EQ(body.rfind(kPagerOpen, 0), 0u) << body.substr(0, 200);
      EXPECT_TRUE(Contains(body, "共 3 条信息"));
      EXPECT_EQ(Field("Qv_TM_ONLINE"), "");
      EXPECT_TRUE(h.ErrorLog().empty()) << h.ErrorLogTexts().front();
    } else {
      ASSERT_EQ(h.ErrorLogTexts().size(), 1u);
      EXPECT_EQ(h.ErrorLogTexts()[0].rfind("\\productshow\\offerlist\\offerlist.asp, Velmarto4: ", 0), 0u);
    }
  }
}

// Member values in the rows are escaped for where they land.
TEST_P(ProductListPage, MemberValuesAreEscaped) {
  Member m;
  m.url = "x\" onmouseover=\"alert(1)";
  m.qymc = "<i>坏</i>";
  m.tm = "12a3');x('";
  PageHarness& h = Fixture(m);
  AddProducts(h, {.count = 1});
  h.Query(std::string(kCategory));
  h.Run(kList);
  const std::string body = Field("Qv_L_BODY");
  EXPECT_TRUE(Contains(
      body,
      "<A href=\"/x&quot; onmouseover=&quot;alert(1)\" target=_blank><FONT color=#666666>&lt;i&gt;坏&lt;/i&gt;</FONT></A>"));
  EXPECT_TRUE(Contains(body, "<a href=/x&quot;%20onmouseover=&quot;alert(1) target=_blank title=Zuv指数>"));
  EXPECT_TRUE(Contains(body, "Uin=123')"));
  EXPECT_FALSE(Contains(body, "x('"));
  EXPECT_EQ(Field("Qv_TM_ONLINE"), "123:");
}

// Markup, quotes, ampersands and labels in the texts of a row arrive as text in the list.
TEST_P(ProductListPage, MemberMarkupArrivesEscaped) {
  const std::string markup = "<b>x</b>\"&{Qv_Title}";
  const std::string shown = "&lt;b&gt;x&lt;/b&gt;&quot;&amp;&#123;Qv_Title&#125;";
  struct Case {
    std::string_view what;
    std::function<void(Member&, Product&)> set;
  };
  const std::vector<Case> cases = {
      {"product name", [&](Member&, Product& p) { p.cpmc = markup; }},
      {"company name", [&](Member& m, Product&) { m.qymc = markup; }},
      {"city", [&](Member& m, Product&) { m.city = markup; }},
      {"country", [&](Member& m, Product&) { m.country = markup; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Member m;
    Product p;
    p.id = 1001;
    p.sortid = 9, p.type_id = 91, p.typeid_2 = 911;
    c.set(m, p);
    PageHarness& h = Fixture(m);
    AddProduct(h, p);
    h.Query(std::string(kCategory));
    h.Run(kList);
    const std::string body = h.Body();
    EXPECT_TRUE(Contains(body, shown)) << body;
    EXPECT_FALSE(Contains(body, "<b>x")) << body;
    EXPECT_FALSE(Contains(body, "{Qv_Title}"));
    EXPECT_TRUE(h.ErrorLog().empty()) << h.ErrorLogTexts().front();
  }
}

// The statistics prologue fills the site figures the template shows.
TEST_P(ProductListPage, StatisticsReachTheTemplate) {
  PageHarness& h = Fixture();
  h.Query(std::string(kCategory));
  h.Run(kList);
  const std::string sorts = h.Scalar("select count(*) from Qv_Class_1").Text();
  const std::string members = h.Scalar("select count(*) from Qv_User where cflag=1").Text();
  EXPECT_TRUE(Contains(h.Body(), "\nSTATS=" + sorts + "|" + members)) << h.Body();
}

TEST_P(ProductListPage, DemoCategoryPageIsComplete) {
  PageHarness h(GetParam());
  h.Query("sortid=2&typeid=21&typeid2=211");
  h.Run(kList);
  const std::string body = h.Body();
  EXPECT_EQ(body.rfind("<!DOCTYPE html>", 0), 0u) << body.substr(0, 200);
  const size_t left = body.find("{Qv_");
  EXPECT_EQ(left, std::string::npos) << body.substr(left == std::string::npos ? 0 : left, 80);
  EXPECT_TRUE(Contains(body, "<title>集成电路 - 电子元器件 - 全球商贸网</title>"));
  EXPECT_TRUE(Contains(body, "单片机控制芯片"));
  EXPECT_TRUE(Contains(body, "音频功放芯片"));
  EXPECT_FALSE(Contains(body, "存储芯片"));  // waiting for review
  EXPECT_TRUE(h.ErrorLog().empty()) << h.ErrorLogTexts().front();
}

INSTANTIATE_TEST_SUITE_P(Db, ProductListPage, ado::testing::AllEngines(), ado::testing::EngineName);

}  // namespace
}  // namespace qv::pages::products_test
