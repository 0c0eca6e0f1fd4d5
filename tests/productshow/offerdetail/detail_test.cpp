// Page tests of the product detail page (Class565, /productshow/offerdetail/detail.asp): the
// static redirect, the id checks, position and TopNew, the category trail, the pictures and
// parameter table, the member's other offers, the company card with its escaping, the html_pass
// mark and the failure paths, on both engines.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/productshow/fixture.h"

namespace qv::pages::products_test {
namespace {

using frame::testing::Engine;

constexpr std::string_view kDetail = "Quelvarin.Class565";
// Compared with the whole Location value, so a refusal must go to exactly this address, query
// included.
constexpr std::string_view kRefusal = "/login/chklogin.asp?login=4";
// A template that shows every field the block fills, one per line.
constexpr std::string_view kFieldTemplate =
    "SORT={Qv_L_SORT}\nTYPE={Qv_L_TYPE}\nPIC={Qv_TR_PIC}\nINFO={Qv_TR_COUNTINFO}\nBC={Qv_TR_BC}\n"
    "BIG={Qv_TR_INFOPICTURE}\nH={Qv_TM_H}\nNAME={Qv_TR_CORNAME}\nLX={Qv_TR_LIANXI}\n"
    "ON={Qv_TM_ONLINE}\nCARD={Qv_TR_CORCOUNT}\nXG={Qv_TR_XG}\nT={Qv_L_TRADEINFO}|{Qv_L_TRADINFOID}|"
    "{Qv_L_TRADESEAR}|{Qv_Title}";

// Runs each test once per engine. Fixture puts a fresh harness into h_, the test sets the query
// and runs the page, and Mark and Field then read the database and the page's fields from that
// same harness. Both need h_ to be filled first.
class ProductDetailPage : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override { QV_REQUIRE_ENGINE(GetParam()); }

  // A harness with the test member, product 345 of 2/21/211 and the field template.
  PageHarness& Fixture(const Member& m = {}, const Product& p = {}) {
    h_.reset();  // one harness at a time: each sets the thread's clock and log folder
    // The reset above has to stay a separate step: a plain assignment would construct the new
    // harness before destroying the old one, and the two would overlap.
    h_ = std::make_unique<PageHarness>(GetParam());
    // No category rows are added here. The tests rely on 2/21/211 and 2/22 already being in the
    // harness's database, and on 999 being absent from it.
    AddMember(*h_, m);
    AddProduct(*h_, p);
    SetTemplate(*h_, "productshow_detail", kFieldTemplate);
    return *h_;
  }
  // Builds the query that fits a stored product, by default
  // "sortid=2&typeid=21&typeid2=211&ttid=345". The parameter is typeid2 although the column is
  // typeid_2.
  static std::string Ids(const Product& p = {}) {
    return "sortid=" + std::to_string(p.sortid) + "&typeid=" + std::to_string(p.type_id) +
           "&typeid2=" + std::to_string(p.typeid_2) + "&ttid=" + std::to_string(p.id);
  }
  // Reads the mark from the table rather than from the page, so it shows what was really stored.
  // It is compared as text, "0" for unmarked and "1" for marked.
  Variant Mark(int id = 345) { return h_->Scalar("select html_pass from productshow where id=?", {Variant(id)}); }
  // Gives the field before its labels are expanded: a {Qv_href(...)} call is still visible here,
  // while Body shows the address it became.
  std::string Field(std::string_view name) { return h_->FieldValue(name).Text(); }

  std::unique_ptr<PageHarness> h_;
};

// With html_off at 1 the page answers with a redirect built from the four ids and the configured
// extension. The ids pass through as numbers, so "05" comes out as 5. The product stays unmarked
// because the run stops before it is shown.
TEST_P(ProductDetailPage, StaticPagesRedirectToTheCopyWithoutReadingAnything) {
  struct Case {
    std::string query, ext, location;
  } cases[] = {
      {"sortid=5&typeid=12&typeid2=0&ttid=345", "html", "5-12-0-345.html"},
      {"sortid=05&typeid=12&typeid2=0&ttid=345", "shtml", "5-12-0-345.shtml"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    PageHarness& h = Fixture();
    SetStaticPages(h, Variant(int32_t{1}), Variant(int32_t{0}), c.ext);
    h.Exec("delete from Qv_pelk_Temp");  // a template read would fail and be logged
    h.Query(c.query);
    const auto run = h.Run(kDetail);
    EXPECT_TRUE(run.aborted);
    EXPECT_EQ(h.Location(), c.location);
    EXPECT_EQ(h.Body(), "");
    EXPECT_TRUE(h.ErrorLog().empty());
    EXPECT_EQ(Mark().Text(), "0");
  }
}

TEST_P(ProductDetailPage, MalformedIdsAndTopNewRedirectToTheRefusalPage) {
  const std::string queries[] = {
      "sortid=2&typeid=21&typeid2=211&ttid=abc",
      "sortid=2&typeid=21&ttid=345",             // no typeid2
      "sortid=&typeid=21&typeid2=211&ttid=345",  // blank
      "sortid=%20&typeid=21&typeid2=211&ttid=345",
      "typeid=21&typeid2=211&ttid=345",
      "sortid=2&typeid=21&typeid2=211&ttid=99999999999",  // not an id
      "sortid=2&typeid=21&typeid2=211&ttid=345&TopNew=x",
  };
  // Both settings of the switch are tried because the order of the checks matters. The ids are
  // checked before the static redirect, so a bad id is refused either way, whereas TopNew is read
  // after it and a bad one is refused on the dynamic page alone.
  for (int static_pages = 0; static_pages <= 1; ++static_pages) {
    for (const std::string& q : queries) {
      SCOPED_TRACE(q + (static_pages ? " static" : " dynamic"));
      // A new harness for each query, so the mark checked below cannot come from an earlier round.
      PageHarness& h = Fixture();
      SetStaticPages(h, Variant(int32_t{static_pages}), Variant(int32_t{0}));
      h.Query(q);
      const auto run = h.Run(kDetail);
      if (static_pages && q.find("TopNew") != std::string::npos) {
        EXPECT_EQ(h.Location(), "2-21-211-345.html");  // the copy comes before TopNew is read
        continue;
      }
      EXPECT_TRUE(run.aborted);
      EXPECT_EQ(h.Location(), kRefusal);
      EXPECT_EQ(Mark().Text(), "0");
    }
  }
}

// The category trail: two links without a third level, three with one; the call labels in the
// fields become addresses in the page.
TEST_P(ProductDetailPage, ShowsTheProductWithItsCategoryTrailAndMarksIt) {
  // The sort and type texts are the fields with their labels, written_type the same trail in the
  // page. In {Qv_href(2,2,22,0,0)} the first number picks the form of the address and the next
  // ones are the ids: sortid 2 and typeid 22 become "list.asp?sortid=2&typeid=22".
  struct Case {
    int type_id, typeid_2;
    std::string sort, type, written_type;
  } cases[] = {
      {22, 0, "<a href='/tradeinfo/trade/{Qv_href(1,2,0,0,0)}'>电子电工</a> <small>></small> ",
       "<a href='../trade/{Qv_href(2,2,22,0,0)}'>电工电气</a>",
       "TYPE=<a href='../trade/list.asp?sortid=2&typeid=22'>电工电气</a>\n"},
      {21, 211, "<a href='/tradeinfo/trade/{Qv_href(1,2,0,0,0)}'>电子电工</a> <small>></small> ",
       "<a href='../trade/{Qv_href(2,2,21,0,0)}'>电子元器件</a> <small>></small> "
       "<a href='../offerlist/{Qv_href(3,2,21,211,0)}'>集成电路</a>",
       "TYPE=<a href='../trade/list.asp?sortid=2&typeid=21'>电子元器件</a> <small>></small> "
       "<a href='../offerlist/offerlist.asp?sortid=2&typeid=21&typeid2=211'>集成电路</a>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typeid_2);
    Product p;
    // The stored product and the request must carry the same category ids, since the page finds a
    // product by all of them and not by ttid alone.
    p.type_id = c.type_id;
    p.typeid_2 = c.typeid_2;
    PageHarness& h = Fixture({}, p);
    h.Query(Ids(p));
    const auto run = h.Run(kDetail);
    EXPECT_FALSE(run.aborted);
    EXPECT_EQ(Field("Qv_L_SORT"), c.sort);
    EXPECT_EQ(Field("Qv_L_TYPE"), c.type);
    const std::string body = h.Body();
    // A reverse search limited to position 0 is a starts-with test; it returns 0 on a match and
    // npos otherwise. The same form is used for the log lines further down.
    EXPECT_EQ(body.rfind("SORT=<a href='/tradeinfo/trade/list.asp?sortid=2'>电子电工</a> <small>></small> \n", 0),
              0u)
        << body;
    EXPECT_TRUE(Contains(body, c.written_type)) << body;
    // The four parts come from the last template line: the product name, its id, a search field
    // that is empty here and the site title.
    EXPECT_TRUE(Contains(body, "\nT=测试芯片|345||全球商贸网")) << body;
    EXPECT_EQ(Field("showname"), "测试芯片");
    EXPECT_EQ(Field("gsid"), "501");
    EXPECT_EQ(Mark().Text(), "1");
    // A page that was written has closed its connection; the tests for a missing product look for
    // the opposite.
    EXPECT_TRUE(h.FieldValue("conn").is_nothing());
    EXPECT_TRUE(h.ErrorLog().empty()) << h.ErrorLogTexts().front();
  }
}

// "page" and "TopNew" pick a position in a query of one row: only position 1 shows the product.
TEST_P(ProductDetailPage, OnlyTheFirstPositionShowsTheProduct) {
  // Values of page below 1 count as 1, so 0 and -5 still show the product, while page=2 lies past
  // the single row. TopNew has no such lower limit: 0 shows the product, but 1 and -1 both miss
  // it. A missed position is not an error and logs nothing.
  struct Case {
    std::string extra;
    bool shown;
    std::string log;  // the block's ErrorLog line, if any
  } cases[] = {
      {"", true, ""},
      {"&page=1", true, ""},
      {"&page=0", true, ""},
      {"&page=-5", true, ""},
      {"&page=2", false, ""},
      {"&TopNew=0", true, ""},
      {"&TopNew=1", false, ""},
      {"&TopNew=-1", false, ""},
      {"&page=abc", false, "\\productshow\\offerdetail\\detail.asp, Velmarto3: Type mismatch"},
      {"&page=40000", false, "\\productshow\\offerdetail\\detail.asp, Velmarto3: Overflow"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extra);
    PageHarness& h = Fixture();
    h.Query(Ids() + c.extra);
    h.Run(kDetail);
    EXPECT_EQ(!h.Body().empty(), c.shown);
    EXPECT_EQ(Mark().Text(), c.shown ? "1" : "0");
    if (c.log.empty()) {
      EXPECT_TRUE(h.ErrorLog().empty()) << h.ErrorLogTexts().front();
    } else {
      // The whole list is compared, so a second log line would fail the test as well. The value
      // 40000 overflows because a VB Integer ends at 32767, while "abc" fails earlier, as no
      // number at all.
      EXPECT_EQ(h.ErrorLogTexts(), std::vector<std::string>{c.log});
    }
  }
}

TEST_P(ProductDetailPage, NoProductNoPageAndNoMark) {
  // Each case breaks one condition of the product query: the category ids, the approval flag, the
  // member row or the product id. An empty query stands for the default ids, and member stays true
  // unless a case says otherwise.
  struct Case {
    std::string name;
    std::string query;
    Product product;
    bool member = true;
  } cases[] = {
      {"another category id", "sortid=2&typeid=22&typeid2=211&ttid=345", {}},
      {"unapproved", "",
       [] {
         Product p;
         p.flag = 0;
         return p;
       }()},
      {"member row missing", "", {}, false},
      {"no such product", "sortid=2&typeid=21&typeid2=211&ttid=346", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The harness is built by hand because Fixture would add the member row that one of the cases
    // leaves out.
    h_.reset();  // one harness at a time: each sets the thread's clock and log folder
    h_ = std::make_unique<PageHarness>(GetParam());
    if (c.member) AddMember(*h_, {});
    AddProduct(*h_, c.product);
    SetTemplate(*h_, "productshow_detail", kFieldTemplate);
    h_->Query(c.query.empty() ? Ids() : c.query);
    const auto run = h_->Run(kDetail);
    EXPECT_FALSE(run.aborted);
    EXPECT_EQ(h_->Body(), "");
    // In the last case the request names 346 but the row read here is 345, so this also shows that
    // a request for an unknown id does not mark another product.
    EXPECT_EQ(Mark().Text(), "0");
    EXPECT_FALSE(h_->FieldValue("conn").is_nothing());  // only a written page closes it
    EXPECT_TRUE(h_->ErrorLog().empty()) << h_->ErrorLogTexts().front();
  }
}

// An empty html_off column is no number: the switch test fails before anything is read, with
// one line of the block, and nothing is written or marked.
TEST_P(ProductDetailPage, EmptyStaticSwitchIsLoggedAndWritesNothing) {
  PageHarness& h = Fixture();
  // Null reaches the settings row as a database NULL, which is different from 0: 0 would simply
  // mean dynamic pages.
  SetStaticPages(h, Variant::Null(), Variant(int32_t{0}));
  h.Query(Ids());
  const auto run = h.Run(kDetail);
  EXPECT_FALSE(run.aborted);
  EXPECT_EQ(h.Location(), "");
  EXPECT_EQ(h.Body(), "");
  EXPECT_EQ(h.ErrorLogTexts(),
            std::vector<std::string>{"\\productshow\\offerdetail\\detail.asp, Velmarto3: Type mismatch"});
  EXPECT_EQ(Mark().Text(), "0");
}

// A category row missing for the product's ids, or no template row: one line, nothing written.
TEST_P(ProductDetailPage, MissingCategoryOrTemplateIsLoggedAndWritesNothing) {
  {
    Product p;
    // The same id goes into the product and the request, so the product itself is found and the
    // failure comes from the category lookup.
    p.typeid_2 = 999;  // no such third-level category
    PageHarness& h = Fixture({}, p);
    h.Query(Ids(p));
    h.Run(kDetail);
    EXPECT_EQ(h.Body(), "");
    ASSERT_EQ(h.ErrorLogTexts().size(), 1u);
    // Just the start of the line is compared; the error text behind it is left open.
    EXPECT_EQ(h.ErrorLogTexts()[0].rfind("\\productshow\\offerdetail\\detail.asp, Velmarto3: ", 0), 0u);
    EXPECT_EQ(Mark().Text(), "0");  // the trail comes before the mark
  }
  {
    PageHarness& h = Fixture();
    // The category is present this time, so the page gets past the trail and fails at the
    // template. The mark is not checked in this half.
    h.Exec("delete from Qv_pelk_Temp");
    h.Query(Ids());
    h.Run(kDetail);
    EXPECT_EQ(h.Body(), "");
    ASSERT_EQ(h.ErrorLogTexts().size(), 1u);
    EXPECT_EQ(h.ErrorLogTexts()[0].rfind("\\productshow\\offerdetail\\detail.asp, Velmarto3: ", 0), 0u);
  }
}

// A request the prologue's guard refuses: no connection, the switches count as 0, and the
// block's first database access fails with one line; the guard's message is all the page says.
TEST_P(ProductDetailPage, GuardRefusalLeavesOnlyTheGuardMessage) {
  PageHarness& h = Fixture();
  // The ids are valid, so the extra parameter alone brings about the refusal.
  h.Query(Ids() + "&search=select");
  h.Run(kDetail);
  EXPECT_EQ(h.Body(), "请勿输入非法字符！");
  ASSERT_EQ(h.ErrorLogTexts().size(), 1u);
  EXPECT_EQ(h.ErrorLogTexts()[0].rfind("\\productshow\\offerdetail\\detail.asp, Velmarto3: ", 0), 0u);
  EXPECT_EQ(Mark().Text(), "0");
}

TEST_P(ProductDetailPage, PicturesSmallAndLarge) {
  // The frame of the large picture is written even without a picture, so the expected value is
  // then the opening and closing parts with nothing between them.
  const std::string big_open = "<TABLE width=100% border=0 align=center cellPadding=0 cellSpacing=0><TBODY>";
  const std::string big_close = "</TBODY></TABLE>";
  auto big_row = [](const std::string& name) {
    return "<TR><TD align=center> <a name=zoom></a><TABLE width=600 height=350 border=0 align=center "
           "cellPadding=0 cellSpacing=0 class=porductborder><TBODY><TR><TD align=middle> <div align=center>"
           "<IMG src=../../picture/" +
           name +
           " NAME=prodView onload=\"javascript:if(this.width>650){this.width=650;}\" border=0>"
           "</TD></TR></TBODY></TABLE></TD></TR>";
  };
  // The small picture comes from picture_summ if that is usable, otherwise from picture with a
  // script that scales it to 64 pixels, otherwise it is the text 无图. The large one looks at
  // picture alone, so a thumbnail never replaces it.
  struct Case {
    std::string summ, picture, small, big;
  } cases[] = {
      {"s1.jpg", "p1.jpg", "<A class=s href=#zoom><IMG src=../../picture/s1.jpg border=0></A>",
       big_open + big_row("p1.jpg") + big_close},
      {"nopicture.gif", "p1.jpg",
       "<A class=s href=#zoom><IMG src=../../picture/p1.jpg onload=\"javascript:if(this.height>this.width)"
       "{this.height=64}else{this.width=64}\" border=0></A>",
       big_open + big_row("p1.jpg") + big_close},
      {"nopicture.gif", "nopicture.gif", "<FONT class=C color=#cecfce>无图</FONT>", big_open + big_close},
      // Names that are not plain file names count as no picture.
      {"x onerror=alert(1).gif", "../../admin/p.jpg", "<FONT class=C color=#cecfce>无图</FONT>",
       big_open + big_close},
      {"", "", "<FONT class=C color=#cecfce>无图</FONT>", big_open + big_close},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.summ + " / " + c.picture);
    Product p;
    // Both names are set in every case, so the expected result depends on the pair and not on the
    // defaults of Product.
    p.picture_summ = c.summ;
    p.picture = c.picture;
    PageHarness& h = Fixture({}, p);
    h.Query(Ids());
    h.Run(kDetail);
    EXPECT_EQ(Field("Qv_TR_PIC"), c.small);
    EXPECT_EQ(Field("Qv_TR_INFOPICTURE"), c.big);
  }
}

TEST_P(ProductDetailPage, ParameterTableShowsTheFilledColumnsInOrder) {
  // The comparisons below cover the whole field, so the order of the rows, their labels and their
  // colours are all fixed by this test.
  const std::string open =
      "<TABLE width=\"98%\" border=0 align=\"center\" cellPadding=3 cellSpacing=1 bgColor=#eaeaea>";
  auto row = [](const std::string& label, const std::string& value) {
    return "<TR><TD class=M align=right width=\"16%\" bgColor=#f9f9f9>" + label +
           "</TD><TD class=C width=\"84%\" bgColor=#ffffff>" + value + "</TD></TR>";
  };
  {
    // Each of the parameter columns is filled, with cpjg and cpbh on rows of their own: the first
    // is free text, the second a price that gets "元/" and the unit from jysm, so "3.5" and "片"
    // become "3.5 元/片".
    Product p;
    p.cpgg = "HT-1";
    p.cpcd = "深圳";
    p.cpsb = "华通";
    p.quantity = "100片";
    p.packaging = "盒装";
    p.cpjg = "面议";
    p.cpbh = "3.5";
    p.jysm = "片";
    PageHarness& h = Fixture({}, p);
    h.Query(Ids());
    h.Run(kDetail);
    EXPECT_EQ(Field("Qv_TR_BC"), open + row("产品型号：", "HT-1") + row("原 产 地：", "深圳") +
                                     row("产品品牌：", "华通") + row("产品数量：", "100片") +
                                     row("包装说明：", "盒装") + row("价格说明：", "面议") +
                                     row("价  &nbsp;&nbsp;格：", "3.5 元/片") + "</TABLE>");
  }
  {
    // One filled column gives one row, as empty columns have none. The missing unit leaves the
    // slash with nothing after it.
    Product p;
    p.cpbh = "3.5";  // price without a unit
    PageHarness& h = Fixture({}, p);
    h.Query(Ids());
    h.Run(kDetail);
    EXPECT_EQ(Field("Qv_TR_BC"), open + row("价  &nbsp;&nbsp;格：", "3.5 元/") + "</TABLE>");
  }
}

// The box of the member's other approved sell offers.
TEST_P(ProductDetailPage, OtherOffersBox) {
  const std::string open =
      "<table width=98%  border=0 align=center cellpadding=0 cellspacing=0 class=prmcontentborder><tr>"
      "<td><TABLE width=100% border=0 align=center cellPadding=0 cellSpacing=0><TBODY><TR>"
      "<TD class=smallheader align=middle colSpan=2>&nbsp;该公司其他信息</TD></TR>"
      "<TR align=middle bgColor=#efefef><TD class=C bgColor=#efefef height=30>";
  // The line with the two company links appears for a paid member and is absent for an ordinary
  // one, which the first block checks with flag 0.
  const std::string paid_line =
      "<FONT color=#333333>该公司供求信息推荐 </FONT><IMG height=19 src=../../images/icon_point.gif width=18 "
      "align=absMiddle border=0><A href=/company/cardtest target=_blank>全部产品目录</A>&nbsp;&nbsp; "
      "<IMG height=19 src=../../images/icon_point.gif width=18 align=absMiddle border=0>"
      "<A href=/company/cardtest target=_blank>全部供求信息</A>";
  const std::string close = "</TBODY></TABLE></td></tr></table>";
  {
    // No approved sell offer (a buy offer and an unapproved one do not count), an ordinary member.
    Member m;
    m.flag = 0;
    PageHarness& h = Fixture(m);
    // The designated initialisers leave the other fields at their defaults, so the first offer
    // differs in its type and the second in its approval. Either one would fill the box if its
    // condition were not tested.
    AddOffer(h, {.id = 901, .type = "买"});
    AddOffer(h, {.id = 902, .flag = 0});
    h.Query(Ids());
    h.Run(kDetail);
    EXPECT_EQ(Field("Qv_TR_XG"),
              open + "<br><br><br><div align='center' class=s>该公司暂无其他供应信息</div>" + close);
  }
  {
    // Five offers: rows of two, two and one; each with the picture variant of its row.
    PageHarness& h = Fixture();
    // Offer 901 has a small picture, 902 just a large one and the remaining three none, so the
    // counts and cells below cover the three ways a picture is written.
    AddOffer(h, {.id = 901, .showname = "供应A", .picture_summ = "a.jpg"});
    AddOffer(h, {.id = 902, .showname = "供应B", .picture = "b.jpg"});
    for (int id = 903; id <= 905; ++id) AddOffer(h, {.id = id, .showname = "供应" + std::to_string(id)});
    h.Query(Ids());
    h.Run(kDetail);
    const std::string xg = Field("Qv_TR_XG");
    EXPECT_EQ(
        xg.rfind(open + paid_line +
                     "</TD></TR></TBODY></TABLE>"
                     "<TABLE width=100% height=85 border=0 cellPadding=5 cellSpacing=5 align=left><TBODY><TR>",
                 0),
        0u)
        << xg;
    EXPECT_EQ(Count(xg, "<TD class=cate>"), 5);
    // A new row starts after each full pair if more offers follow: with five offers that is after
    // the second and the fourth.
    EXPECT_EQ(Count(xg, "</TR><tr>"), 2);
    EXPECT_EQ(xg.substr(xg.size() - close.size()), close);
    // The cell holds the same label twice, around the picture and around the name. The date is the
    // offer's "2008-06-05 11:00:00" with slashes and without the time.
    EXPECT_TRUE(Contains(xg, "<TD width=100 align=middle><TABLE class=porductborder height=64 cellSpacing=0 "
                             "cellPadding=0 width=64 border=0><TBODY><TR><TD align=middle>"
                             "<A class=s href=/tradeinfo/offerdetail/{Qv_href(4,2,21,211,901)}>"
                             "<IMG src=../../picture/a.jpg border=0> </A></TD></TR></TBODY></TABLE></TD>"
                             "<TD class=cate><A class=M href='/tradeinfo/offerdetail/{Qv_href(4,2,21,211,901)}'>"
                             "<SPAN class=lh15>供应A</SPAN></a><BR><FONT color=#666666>2008/06/05</FONT></TD>"));
    EXPECT_TRUE(Contains(xg, "<A class=s href=/tradeinfo/offerdetail/{Qv_href(4,2,21,211,902)}>"
                             "<IMG src=../../picture/b.jpg onload=\"javascript:if(this.height>this.width)"
                             "{this.height=64}else{this.width=64}\" border=0> </A>"));
    // The three offers from 903 to 905 have neither picture and show the placeholder.
    EXPECT_EQ(Count(xg, "<FONT class=C color=#cecfce>无图</FONT>"), 3);
    // The page writes the labels as addresses of the offers' detail pages.
    EXPECT_TRUE(
        Contains(h.Body(), "href=/tradeinfo/offerdetail/detail.asp?sortid=2&typeid=21&typeid2=211&ttid=901>"));
  }
  {
    PageHarness& h = Fixture();
    // Eight offers exceed the limit, so the count shows that the box is cut off and does not
    // merely hold what exists.
    for (int id = 901; id <= 908; ++id) AddOffer(h, {.id = id});
    h.Query(Ids());
    h.Run(kDetail);
    EXPECT_EQ(Count(Field("Qv_TR_XG"), "<TD class=cate>"), 6);  // at most six
  }
}

TEST_P(ProductDetailPage, CompanyCardWithoutMessengerNumber) {
  Member m;
  m.zw = "";
  PageHarness& h = Fixture(m);
  // Four certificate rows, three of them with sh at 1. The card below must say 3, so the row with
  // 0 is not counted.
  for (int sh : {1, 1, 1, 0}) h.Exec("insert into Qv_bizre (gsid, sh) values (501, ?)", {Variant(sh)});
  h.Query(Ids());
  h.Run(kDetail);
  // With no messenger number just the colon is left. The field for the online state then holds a
  // plain link for leaving a message instead of the script.
  EXPECT_EQ(Field("Qv_TM_H"), ":");
  EXPECT_EQ(Field("Qv_TR_CORNAME"),
            "<A href=http://localhost:8080/company/cardtest target=_blank>测试电子有限公司</A> "
            "<img src=../../images/trust.gif width=22 height=14 align=middle alt=Zuv会员>");
  EXPECT_EQ(
      Field("Qv_TR_LIANXI"),
      "<A href=\"mailto:sales@cardtest.example\">王强</A> 先生 &nbsp; <img src=../../images/icon_tianjiasy.gif "
      "width=13 height=12 align=absmiddle border=0> <a href=\"/member/myfriend/addfriend.asp?user=cardtest\" "
      "target=\"_blank\" >添加为商业伙伴</a>");
  EXPECT_EQ(Field("Qv_TM_ONLINE"),
            "<a href=/member/getprice/message_product.asp?id=501 target=_blank class='lh15 S'>未使用TM通讯<br>"
            "请用网站留言</a>\r\n");
  // The card is checked in pieces: its start, single entries and its end. The 70 in the start is
  // the member's trust_score.
  const std::string card = Field("Qv_TR_CORCOUNT");
  EXPECT_EQ(
      card.rfind(
          "<table border=0 cellspacing=0 cellpadding=0 width=100% id=secTable class=cardFont><tr align=center>"
          "<td width=140 height=27 class=cardSelected1 onclick='secCard(1);secBoard(0);'>Zuv指数"
          "<img src=../../images/trust.gif width=22 height=14 align=absmiddle border=0><strong>70</strong></td>"
          "<td class=cardSpace width=6>&nbsp;</td>"
          "<td width=95 height=27 class=cardNormal onclick='secCard(2);secBoard(1);'>公司信息</td>"
          "<td class=cardSpace width=6>&nbsp;</td>",
          0),
      0u)
      << card;
  EXPECT_TRUE(Contains(
      card,
      "<strong>证书及荣誉：</strong><a href=/company/cardtest target=_blank><FONT color=red><b>3</b></font>项</a><br>"));
  // No review was stored, so the total is written as 0 rather than left out.
  EXPECT_TRUE(Contains(
      card,
      "<strong>会员评价总数：</strong><a href=/company/cardtest target=_blank><FONT color=red><b>0</b></font>条</a> "
      "<a href=javascript:win=window.open('http://localhost:8080/trustadv/rempost.asp?id=501',"));
  EXPECT_TRUE(Contains(card, "<a href=/company/cardtest#av target=_blank>已通过认证</a><br>"));
  // Three of these titles are looked up by the ids in the member row: legal status 1, employees 2
  // and capital 3. The business model is the member's own text, 生产型.
  EXPECT_TRUE(Contains(card,
                       "<strong>企业类型：</strong> 有限责任公司 <br><strong>经营模式：</strong> 生产型 <br>"
                       "<strong>员工人数：</strong> 5-50人 <br><strong>注册资金：</strong> 50万-100万元</td>"));
  // Without a position nothing follows the salutation; with one it is added in brackets, as the
  // next test shows.
  EXPECT_TRUE(Contains(card, "<td height=22><A href=mailto:sales@cardtest.example>王强</A> 先生<br> </td>"));
  // Country, province, city and address are joined without separators.
  EXPECT_TRUE(Contains(card, "<TD class=lh13><SPAN class=text13>中国广东深圳南山区1号</SPAN></TD>"));
  EXPECT_TRUE(Contains(card, "<TD class=text13>0755-2 </TD>"));
  EXPECT_TRUE(Contains(
      card, "<TD class=text13 style='WORD-BREAK: break-all'> <a href='http://localhost:8080/company/cardtest' "
            "target=_blank> http://localhost:8080/company/cardtest</a><br><a href=http://www.cardtest.example "
            "target=_blank>http://www.cardtest.example</a> </TD>"));
  const std::string end = "</TBODY></TABLE></td></tr></tbody></table>";
  EXPECT_EQ(card.substr(card.size() - end.size()), end);
}

TEST_P(ProductDetailPage, CompanyCardWithMessengerNumberReviewsAndTitle) {
  Member m;
  m.tm = "10001";
  m.zw = "经理";
  PageHarness& h = Fixture(m);
  // The review count goes by bprid, the member reviewed, and pjrid is the writer. Two rows name
  // 501 as reviewed, so the card shows 2.
  h.Exec("insert into trustadv (bprid, pjrid) values (501, 1)");
  h.Exec("insert into trustadv (bprid, pjrid) values (501, 2)");
  h.Exec("insert into trustadv (bprid, pjrid) values (502, 501)");  // written by the member: not counted
  h.Query(Ids());
  h.Run(kDetail);
  EXPECT_EQ(Field("Qv_TM_H"), "10001:");
  const std::string box = Field("Qv_TM_ONLINE");
  // Cuts the script at each CRLF and keeps the lines without it. A remainder after the last CRLF
  // would not be in the list, which is why the end position is checked too.
  const std::vector<std::string> lines = [&] {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t p = box.find("\r\n"); p != std::string::npos; p = box.find("\r\n", start)) {
      out.push_back(box.substr(start, p - start));
      // Skips the two characters of the CRLF, so the next line starts right behind it.
      start = p + 2;
    }
    EXPECT_EQ(start, box.size());  // every line ends with CRLF
    return out;
  }();
  // An assertion that stops the test, because the checks below index up to lines[5].
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "<script>");
  EXPECT_EQ(lines[1], "if (online[0]==0)");
  EXPECT_EQ(lines[3], "else");
  EXPECT_EQ(lines[5], "</SCRIPT>");
  EXPECT_TRUE(Contains(lines[2], "document.write(\""));
  EXPECT_TRUE(Contains(lines[2], "list_mytlogo_offline.gif"));
  EXPECT_TRUE(Contains(lines[2], "我现在不在网上<br>给我留个消息吧!"));
  EXPECT_TRUE(Contains(lines[2], "id=T0"));
  EXPECT_TRUE(
      Contains(lines[2], "<a href=/member/getprice/message_product.asp?id=501 target=_blank>网站留言</a>"));
  EXPECT_TRUE(Contains(lines[2],
                       "<a href=javascript:SendMsg('Tencent://Message/?Menu=YES&Exe=TM&Uin=10001')>用TM留言</a>"));
  EXPECT_TRUE(Contains(lines[4], "list_mytlogo_online.gif"));
  EXPECT_TRUE(Contains(lines[4], "javascript:SendMsg('Tencent://Message/?Menu=YES&Exe=TM&Uin=10001')"));
  EXPECT_TRUE(Contains(lines[4], "我正在网上<br>马上和我洽谈!"));
  const std::string card = Field("Qv_TR_CORCOUNT");
  EXPECT_TRUE(Contains(card, "<FONT color=red><b>2</b></font>条</a>"));
  // This test stores no certificate rows, so the other total is 0.
  EXPECT_TRUE(Contains(card, "<FONT color=red><b>0</b></font>项</a>"));
  EXPECT_TRUE(Contains(card, "王强</A> 先生(经理)<br> </td>"));
}

// A lookup id without its row, or no id at all, leaves that title empty; the page is written.
TEST_P(ProductDetailPage, MissingLookupRowGivesAnEmptyTitle) {
  Member m;
  // Covers two different gaps: 99 is an id without a row, and the Null below is no id at all.
  // Capital keeps its default 3 and must still show its title, so one gap does not affect the
  // others.
  m.legal_status = Variant(int32_t{99});
  m.employees = Variant::Null();
  PageHarness& h = Fixture(m);
  h.Query(Ids());
  h.Run(kDetail);
  EXPECT_TRUE(Contains(Field("Qv_TR_CORCOUNT"),
                       "<strong>企业类型：</strong>  <br><strong>经营模式：</strong> 生产型 <br>"
                       "<strong>员工人数：</strong>  <br><strong>注册资金：</strong> 50万-100万元</td>"));
  EXPECT_FALSE(h.Body().empty());
  EXPECT_TRUE(h.ErrorLog().empty()) << h.ErrorLogTexts().front();
}

// Member values go out escaped for the place they are written; the description is sanitized.
TEST_P(ProductDetailPage, MemberValuesAreEscapedAndTheDescriptionSanitized) {
  Member m;
  // The number is reduced to its digits: 10001 and the 1 from the call give 100011. No quote or
  // bracket is left that could close the script's string.
  m.tm = "10001');alert(1);('";
  // The space becomes %20, so the unquoted href does not end there and what follows cannot become
  // an attribute.
  m.url = "x onmouseover=alert(1)";
  // An address with this scheme loses its link: the href is written empty, while the text is still
  // shown.
  m.web = "javascript:alert(1)";
  m.qymc = "<b>坏</b>公司";
  // The name is written into a query string, so the ampersand and the quote are percent-encoded,
  // not turned into HTML entities as the email's quotes are.
  m.user = "a&b\"c";
  m.email = "x\"onclick=\"alert(1)";
  Product p;
  // The sanitizer takes out the event attribute, the script element and the script address but
  // keeps the readable words, so the checks look for both.
  p.xxsm = "<p onclick=\"alert(1)\">好<script>alert(1)</script><a href=\"javascript:alert(1)\">链接</a></p>";
  PageHarness& h = Fixture(m, p);
  h.Query(Ids());
  h.Run(kDetail);
  EXPECT_EQ(Field("Qv_TM_H"), "100011:");
  EXPECT_TRUE(Contains(Field("Qv_TM_ONLINE"), "Uin=100011')"));
  EXPECT_FALSE(Contains(Field("Qv_TM_ONLINE"), "alert"));
  EXPECT_EQ(Field("Qv_TR_CORNAME"),
            "<A href=http://localhost:8080/x%20onmouseover=alert(1) target=_blank>&lt;b&gt;坏&lt;/b&gt;公司</A> "
            "<img src=../../images/trust.gif width=22 height=14 align=middle alt=Zuv会员>");
  const std::string lx = Field("Qv_TR_LIANXI");
  EXPECT_TRUE(Contains(lx, "<A href=\"mailto:x&quot;onclick=&quot;alert(1)\">")) << lx;
  EXPECT_TRUE(Contains(lx, "addfriend.asp?user=a%26b%22c\"")) << lx;
  const std::string card = Field("Qv_TR_CORCOUNT");
  EXPECT_TRUE(Contains(card, "<a href=/x%20onmouseover=alert(1)#av target=_blank>")) << card;
  EXPECT_TRUE(Contains(card, "<a href= target=_blank>javascript:alert(1)</a>")) << card;
  const std::string info = Field("Qv_TR_COUNTINFO");
  EXPECT_FALSE(Contains(info, "script"));
  EXPECT_FALSE(Contains(info, "onclick"));
  EXPECT_FALSE(Contains(info, "javascript"));
  EXPECT_TRUE(Contains(info, "好"));
  EXPECT_TRUE(Contains(info, "链接"));
}

// Labels in what a member wrote show as typed: the description, the product name and
// parameters, the company card's texts and the member's other offers never expand.
TEST_P(ProductDetailPage, LabelsInMemberTextShowAsTyped) {
  Member m;
  m.name = "{Qv_TR_COUNTINFO}";
  m.address = "{Qv_Title}路";
  m.qymc = "{Qv_L_TRADEINFO}公司";
  Product p;
  p.xxsm.clear();
  // The description names its own field eight times. If it were expanded, each pass would multiply
  // it by eight; the size check at the end catches such growth as well as the label check does.
  for (int i = 0; i < 8; ++i) p.xxsm += "{Qv_TR_COUNTINFO}";
  p.cpmc = "{Qv_TR_COUNTINFO}芯片";
  p.cpgg = "{Qv_DFT_none}";
  PageHarness& h = Fixture(m, p);
  h.Query(Ids(p));
  h.Run(kDetail);
  const std::string body = h.Body();
  std::string description;
  // The braces go out as character references, so the label search does not see them while a
  // browser still shows braces.
  for (int i = 0; i < 8; ++i) description += "&#123;Qv_TR_COUNTINFO&#125;";
  EXPECT_TRUE(Contains(body, "\nINFO=" + description + "\n")) << body.substr(0, 2000);
  EXPECT_TRUE(Contains(body, "\nT=&#123;Qv_TR_COUNTINFO&#125;芯片|345|")) << body.substr(0, 2000);
  EXPECT_TRUE(Contains(body, "&#123;Qv_DFT_none&#125;"));
  EXPECT_TRUE(Contains(body, ">&#123;Qv_TR_COUNTINFO&#125;</A>"));
  EXPECT_TRUE(Contains(body, "&#123;Qv_Title&#125;路"));
  EXPECT_TRUE(Contains(body, "&#123;Qv_L_TRADEINFO&#125;公司"));
  // Covers the template too: its own labels must be expanded, and the members' labels no longer
  // contain a literal brace.
  EXPECT_FALSE(Contains(body, "{Qv_"));
  EXPECT_LT(body.size(), 100000u);
  EXPECT_TRUE(h.ErrorLog().empty()) << h.ErrorLogTexts().front();
}

// Markup, quotes, ampersands and labels in each text a member wrote arrive as text on the
// page; a text stored HTML-encoded shows as it was typed, not encoded twice.
TEST_P(ProductDetailPage, MemberMarkupArrivesEscaped) {
  constexpr std::string_view kMarkup = "<b>x</b>\"&{Qv_Title}";
  // Derived from the markup one character at a time: the angle brackets, the quote and the
  // ampersand become entities and the braces become &#123; and &#125;. The ampersand is encoded
  // once, so the results of the other replacements stay intact.
  constexpr std::string_view kShown = "&lt;b&gt;x&lt;/b&gt;&quot;&amp;&#123;Qv_Title&#125;";
  struct Case {
    std::string_view what;
    // Puts the markup into a single field of otherwise default data, so a failure names the one
    // text that was not escaped. The field beside it says where on the page that text appears.
    std::function<void(Member&, Product&, Offer&)> set;
    std::string_view field;
  };
  const std::string markup(kMarkup);
  const std::vector<Case> cases = {
      {"company name", [&](Member& m, Product&, Offer&) { m.qymc = markup; }, "Qv_TR_CORNAME"},
      {"contact name", [&](Member& m, Product&, Offer&) { m.name = markup; }, "Qv_TR_LIANXI"},
      {"salutation", [&](Member& m, Product&, Offer&) { m.ch = markup; }, "Qv_TR_LIANXI"},
      {"position", [&](Member& m, Product&, Offer&) { m.zw = markup; }, "Qv_TR_CORCOUNT"},
      {"business model", [&](Member& m, Product&, Offer&) { m.qylb = markup; }, "Qv_TR_CORCOUNT"},
      {"phone", [&](Member& m, Product&, Offer&) { m.phone = markup; }, "Qv_TR_CORCOUNT"},
      {"fax", [&](Member& m, Product&, Offer&) { m.fax = markup; }, "Qv_TR_CORCOUNT"},
      {"mobile", [&](Member& m, Product&, Offer&) { m.mobile = markup; }, "Qv_TR_CORCOUNT"},
      {"province", [&](Member& m, Product&, Offer&) { m.sf = markup; }, "Qv_TR_CORCOUNT"},
      {"city", [&](Member& m, Product&, Offer&) { m.city = markup; }, "Qv_TR_CORCOUNT"},
      {"address", [&](Member& m, Product&, Offer&) { m.address = markup; }, "Qv_TR_CORCOUNT"},
      {"post code", [&](Member& m, Product&, Offer&) { m.post = markup; }, "Qv_TR_CORCOUNT"},
      {"model", [&](Member&, Product& p, Offer&) { p.cpgg = markup; }, "Qv_TR_BC"},
      {"brand", [&](Member&, Product& p, Offer&) { p.cpsb = markup; }, "Qv_TR_BC"},
      {"price and unit", [&](Member&, Product& p, Offer&) { p.cpbh = markup, p.jysm = markup; }, "Qv_TR_BC"},
      {"product name", [&](Member&, Product& p, Offer&) { p.cpmc = markup; }, "Qv_L_TRADEINFO"},
      {"other offer", [&](Member&, Product&, Offer& o) { o.showname = markup; }, "Qv_TR_XG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Member m;
    Product p;
    // The offer is stored in each case, though just the last one changes it, so the box of other
    // offers is filled throughout.
    Offer o{.id = 601};
    c.set(m, p, o);
    PageHarness& h = Fixture(m, p);
    AddOffer(h, o);
    h.Query(Ids(p));
    h.Run(kDetail);
    const std::string value = Field(c.field);
    // Both directions are checked: the escaped form has to be present, and the raw tag must not
    // appear in addition to it.
    EXPECT_TRUE(Contains(value, kShown)) << value;
    EXPECT_FALSE(Contains(value, "<b>x")) << value;
    const std::string body = h.Body();
    EXPECT_FALSE(Contains(body, "<b>x")) << body;
    EXPECT_FALSE(Contains(body, "{Qv_Title}"));
    EXPECT_TRUE(h.ErrorLog().empty()) << h.ErrorLogTexts().front();
  }
  // Stored HTML-encoded (as the member pages store what they save): shown once-encoded.
  Member m;
  // This text already holds entities and has to come out unchanged. Encoding it again would turn
  // "&lt;" into "&amp;lt;" and show the entity to the visitor.
  m.address = "&lt;i&gt;A&amp;B";
  PageHarness& h = Fixture(m);
  h.Query(Ids());
  h.Run(kDetail);
  EXPECT_TRUE(Contains(Field("Qv_TR_CORCOUNT"), "<SPAN class=text13>中国广东深圳&lt;i&gt;A&amp;B</SPAN>"));
}

// The demo data and the demo template give a whole page with every label expanded.
TEST_P(ProductDetailPage, DemoProductPageIsComplete) {
  // Does not go through Fixture, so the demo member, product and template stay as the harness
  // loaded them.
  PageHarness h(GetParam());
  // The id is looked up by name, so the test does not depend on the number the demo data gave the
  // product.
  const Variant id = h.Scalar("select id from productshow where cpmc=?", {Variant("单片机控制芯片")});
  // Stops here if the product is missing, since an Empty id would otherwise produce a misleading
  // query.
  ASSERT_FALSE(id.is_empty());
  h.Query("sortid=2&typeid=21&typeid2=211&ttid=" + id.Text());
  h.Run(kDetail);
  const std::string body = h.Body();
  EXPECT_EQ(body.rfind("<!DOCTYPE html>", 0), 0u) << body.substr(0, 200);
  // On failure the message shows 80 bytes from the first label left over. The test for npos keeps
  // substr from throwing when no label is found.
  EXPECT_FALSE(Contains(body, "{Qv_")) << body.substr(
      body.find("{Qv_") == std::string::npos ? 0 : body.find("{Qv_"), 80);
  EXPECT_TRUE(Contains(body, "<title>单片机控制芯片 - 全球商贸网</title>"));
  EXPECT_TRUE(Contains(body, "深圳华通电子有限公司"));
  EXPECT_TRUE(Contains(body, "<FONT color=red><b>3</b></font>项</a>"));
  EXPECT_TRUE(Contains(body, "供应电源管理芯片"));
  EXPECT_TRUE(h.ErrorLog().empty()) << h.ErrorLogTexts().front();
}

// A product that already holds the mark is shown without a write: with every update of it
// refused, the page is whole and logs nothing. A product without it (0, or another value) is set to 1.
TEST_P(ProductDetailPage, ProductAlreadyMarkedIsShownWithoutAWrite) {
  struct Case {
    std::string mark;
    bool refuse_updates;
  } cases[] = {{"1", true}, {"0", false}, {"2", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mark);
    PageHarness& h = Fixture();
    h.Exec("update productshow set html_pass=" + c.mark + " where id=345");
    // Updates of this row now fail, so an attempt to write the mark would show up in the error
    // log. The other two cases leave updates open because they need the write.
    if (c.refuse_updates) frame::testing::RefuseWrites(h, "UPDATE", "productshow", "id", 345);
    h.Query(Ids());
    h.Run(kDetail);
    EXPECT_TRUE(Contains(h.Body(), "\nT=测试芯片|345||全球商贸网")) << h.Body();
    EXPECT_TRUE(h.ErrorLog().empty()) << h.ErrorLogTexts().front();
    // For "1" the value was simply kept; for "0" and "2" the page has written it.
    EXPECT_EQ(Mark().Text(), "1");
  }
}

// Creates the runs of the tests above, one for each engine in the list, with the engine's name in
// the test name.
INSTANTIATE_TEST_SUITE_P(Db, ProductDetailPage, ado::testing::AllEngines(), ado::testing::EngineName);

}  // namespace
}  // namespace qv::pages::products_test
