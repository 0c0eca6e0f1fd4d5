// The static-page rule as tables: names and folders, each caller's switch test, the redirect of
// the public pages, the frames and cells it writes, and the copies a delete removes.
#include "frame/static_pages.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/vb/script_error.h"
#include "tests/support/harness.h"

namespace qv::frame {
namespace {

using vb::Variant;

// Pins how row ids become file names and how the html_off and Sort_off switches decide redirects,
// generator frames and links. Functions that take plain values, such as StaticPageStem,
// StaticPageTest and OfferCopyPaths, are called directly from tables; those that read a page's
// fields run on kRedirectProbe inside a PageHarness built without schema or demo rows. The fields
// are set after Create, because the page has to exist first. N makes an integer Variant, so a row
// can tell a numeric id from the same id given as text.
Variant N(int32_t n) { return Variant(n); }

// Ids are joined with hyphens after being read as whole numbers, so "012" gives 12.
// EmptyLevels::Allow lets an offer's third id be Null or "", which leaves two hyphens in a row: 3,
// 12, nothing, 45 gives "3-12--45". The last id names the row and may not be empty even then.
// Signs, fractions, blanks and other characters refuse the whole stem, as does a wrong number of
// ids.
TEST(StaticPageRule, NamesJoinWholeNumberIdsAndFoldersFollowTheKind) {
  const Variant null = Variant::Null();
  struct Case {
    StaticPageKind kind;
    std::vector<Variant> ids;
    EmptyLevels levels;
    // nullopt means that the ids are refused, which is distinct from an empty name.
    std::optional<std::string> stem;  // the fault a wrong row would show
  } cases[] = {
      {StaticPageKind::Product, {N(3), N(12), N(45), N(678)}, EmptyLevels::Refuse, "3-12-45-678"},
      {StaticPageKind::SellOffer,
       {Variant("3"), Variant("012"), Variant("0"), N(7)},
       EmptyLevels::Refuse,
       "3-12-0-7"},
      {StaticPageKind::SellOffer, {N(3), N(12), null, N(45)}, EmptyLevels::Allow, "3-12--45"},
      {StaticPageKind::SellOffer, {N(3), N(12), Variant(""), N(45)}, EmptyLevels::Allow, "3-12--45"},
      {StaticPageKind::Product, {N(3), N(12), null, N(45)}, EmptyLevels::Refuse, std::nullopt},
      {StaticPageKind::SellOffer, {N(3), N(12), N(5), null}, EmptyLevels::Allow, std::nullopt},  // the row id
      {StaticPageKind::SellOffer, {Variant("3/.."), N(12), N(5), N(1)}, EmptyLevels::Allow, std::nullopt},
      {StaticPageKind::SellOffer, {Variant("-3"), N(12), N(5), N(1)}, EmptyLevels::Allow, std::nullopt},
      {StaticPageKind::SellOffer, {N(-3), N(12), N(5), N(1)}, EmptyLevels::Allow, std::nullopt},
      {StaticPageKind::SellOffer, {Variant(2.5), N(12), N(5), N(1)}, EmptyLevels::Allow, std::nullopt},
      {StaticPageKind::SellOffer, {Variant(" 3"), N(12), N(5), N(1)}, EmptyLevels::Allow, std::nullopt},
      {StaticPageKind::ProductList, {N(3), N(12), N(105)}, EmptyLevels::Refuse, "3-12-105"},
      {StaticPageKind::NewsItem, {N(2), N(15)}, EmptyLevels::Refuse, "2-15"},
      {StaticPageKind::NewsItem, {N(2), Variant("")}, EmptyLevels::Allow, std::nullopt},  // no level here
      {StaticPageKind::NewsCategory, {N(2)}, EmptyLevels::Refuse, "2"},
      {StaticPageKind::NewsItem, {N(2)}, EmptyLevels::Refuse, std::nullopt},  // an id too few
      {StaticPageKind::NewsHome, {}, EmptyLevels::Refuse, "index"},
      {StaticPageKind::HotNews, {}, EmptyLevels::Refuse, "index"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StaticPageStem(c.kind, c.ids, c.levels), c.stem) << (c.stem ? *c.stem : "none");
  }
  // Folders begin and end with a slash, so a copy's path is folder, stem, dot and extension put
  // together: "/tradeinfo/offerdetail/" with "1-11-111-5" and "html" is the first path in the
  // delete test below.
  EXPECT_EQ(StaticPageFolder(StaticPageKind::SellOffer), "/tradeinfo/offerdetail/");
  EXPECT_EQ(StaticPageFolder(StaticPageKind::BuyOffer), "/seller/offerdetail/");
  EXPECT_EQ(StaticPageFolder(StaticPageKind::Product), "/productshow/offerdetail/");
  EXPECT_EQ(StaticPageFolder(StaticPageKind::ProductList), "/productshow/offerlist/");
  EXPECT_EQ(StaticPageFolder(StaticPageKind::NewsItem), "/info/detail/");
  EXPECT_EQ(StaticPageFolder(StaticPageKind::NewsCategory), "/info/community/");
  EXPECT_EQ(StaticPageFolder(StaticPageKind::NewsHome), "/info/");
  EXPECT_EQ(StaticPageFolder(StaticPageKind::HotNews), "/info/hot/");
}

// (caller, html_off, Sort_off, view, approval) -> outcome. "2" is a value the settings page
// never writes: only the ordinary offers' list compares it as text and shows the link.
TEST(StaticPageRule, EachCallerTestsTheSwitchesItsOwnWay) {
  using C = StaticCaller;
  using O = StaticOutcome;
  // An Empty value stands both for a switch the caller does not look at and, in the DetailPage row
  // made of four of them, for settings not loaded.
  const Variant e;
  // DetailPage follows html_off alone, while ListPage needs both switches to be non-zero.
  // SavePanel looks for approval first, then wants html_off to be exactly 1, and Sort_off chooses
  // between the detail frames and all of them. Both list callers also need view to be 1.
  struct Case {
    C caller;
    Variant html_off, sort_off, view, approval;
    O outcome;
  } cases[] = {
      {C::DetailPage, Variant("0"), Variant("1"), e, e, O::BuiltOnRequest},
      {C::DetailPage, Variant("1"), Variant("0"), e, e, O::Redirect},
      {C::DetailPage, Variant("2"), Variant("0"), e, e, O::Redirect},
      {C::DetailPage, e, e, e, e, O::BuiltOnRequest},  // not loaded: off
      {C::ListPage, Variant("1"), Variant("0"), e, e, O::BuiltOnRequest},
      {C::ListPage, Variant("0"), Variant("1"), e, e, O::BuiltOnRequest},
      {C::ListPage, Variant("1"), Variant("1"), e, e, O::Redirect},
      {C::ListPage, Variant("2"), Variant("1"), e, e, O::Redirect},
      {C::SavePanel, Variant("1"), Variant("1"), e, Variant("0"), O::AwaitingReview},
      {C::SavePanel, Variant("0"), Variant("1"), e, Variant("1"), O::NoFrames},
      {C::SavePanel, Variant("2"), Variant("1"), e, Variant("1"), O::NoFrames},
      {C::SavePanel, Variant("1"), Variant("0"), e, Variant("1"), O::DetailFrames},
      {C::SavePanel, Variant("1"), Variant("1"), e, Variant("1"), O::AllFrames},
      {C::CheckedList, Variant("1"), e, Variant("1"), e, O::GenerateLink},
      {C::CheckedList, Variant("1"), e, Variant("0"), e, O::NoLink},
      {C::CheckedList, Variant("2"), e, Variant("1"), e, O::NoLink},
      {C::CheckedList, Variant(""), e, Variant("1"), e, O::NoLink},
      {C::CheckedList, Variant("0"), e, Variant("3"), e, O::NoLink},
      {C::OrdinaryList, Variant("2"), e, Variant("1"), e, O::GenerateLink},
      {C::OrdinaryList, Variant("1"), e, Variant("0"), e, O::NoLink},
      {C::OrdinaryList, Variant("0"), e, Variant("1"), e, O::NoLink},
      {C::OrdinaryList, N(0), e, Variant("1"), e, O::NoLink},
  };
  // Rows are counted from 0 in a failure message, so "row 8" is the first SavePanel row.
  int row = 0;
  for (const Case& c : cases) {
    // All four inputs are Variants, so swapping two of them would still compile; their order is
    // html_off, Sort_off, view, approval.
    EXPECT_EQ(StaticPageTest(c.caller, {c.html_off, c.sort_off, c.view, c.approval}), c.outcome) << "row " << row;
    ++row;
  }
  // A switch that is no number fails the public pages' and panels' tests.
  for (C caller : {C::DetailPage, C::ListPage, C::SavePanel}) {
    // Text that is empty differs from an Empty Variant here: "" raises a script error, whereas
    // Empty counted as 0 in the table. The checked list takes the same "" without an error and
    // shows no link.
    EXPECT_THROW(StaticPageTest(caller, {Variant(""), Variant("1"), e, Variant("1")}), vb::ScriptError);
  }
  // An html_off of 0 already settles the outcome, yet Sort_off is still converted and its fault
  // still surfaces; stopping at the first switch would change this.
  EXPECT_THROW(StaticPageTest(C::ListPage, {Variant("0"), Variant(""), e, e}), vb::ScriptError);  // both compared
  EXPECT_THROW(StaticPageTest(C::SavePanel, {Variant("1"), Variant("x"), e, Variant("1")}), vb::ScriptError);
}

// A page of the public kinds, with the settings fields, to run the redirect on.
void RedirectBlock(PageObject& page);
// The three fields are the ones the tested functions read from a page. The spec refers to
// RedirectBlock, so that function has to be declared before this definition, and its block number
// 1 is what RunBlock(1) runs.
const PageClass kRedirectProbe({.class_name = "Class9231",
                                .page_path = "\\productshow\\offerdetail\\probe.asp",
                                .fields = {"html_off", "Sort_off", "html_shtml"},
                                .blocks = {{1, RedirectBlock}}});
QV_PAGE_CLASS(kRedirectProbe);
void RedirectBlock(PageObject& page) {
  // The request names are listed in stem order, so sortid=3, typeid=12, typeid2=45 and ttid=678
  // give "3-12-45-678".
  RedirectToStaticCopy(page, StaticCaller::DetailPage, StaticPageKind::Product,
                       {"sortid", "typeid", "typeid2", "ttid"});
  // Reached only when no redirect was made, so the field serves as the marker for "the block went
  // on". Sort_off is free for this use because the DetailPage test does not depend on it.
  page.field("Sort_off") = Variant("built");
}

// Request ids are read more loosely than those in the stem table: "+678" in a query is a blank
// before 678 and is accepted, while " 3" given directly to StaticPageStem is refused. Any missing,
// empty, fractional, negative or non-numeric id sends the visitor to the message page instead.
// With html_off at 0 the ids are not judged, so ttid=abc passes.
TEST(StaticPageRule, RedirectJoinsTheRequestIdsOrRefusesThem) {
  struct Case {
    // An empty location expects no redirect at all.
    std::string html_off, ext, query, location;
  } cases[] = {
      {"1", "shtml", "sortid=3&typeid=12&typeid2=45&ttid=678", "3-12-45-678.shtml"},
      {"1", "html", "sortid=03&typeid=12&typeid2=45&ttid=+678", "3-12-45-678.html"},
      {"1", "html", "sortid=3&typeid=12&typeid2=45&ttid=abc", "/login/chklogin.asp?login=4"},
      {"1", "html", "sortid=3&typeid=12&typeid2=45&ttid=", "/login/chklogin.asp?login=4"},
      {"1", "html", "sortid=3&typeid=12&typeid2=45", "/login/chklogin.asp?login=4"},
      {"1", "html", "sortid=3&typeid=12&typeid2=4.5&ttid=6", "/login/chklogin.asp?login=4"},
      {"1", "html", "sortid=-3&typeid=12&typeid2=45&ttid=6", "/login/chklogin.asp?login=4"},
      {"0", "html", "sortid=3&typeid=12&typeid2=45&ttid=abc", ""},  // built on request
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    // A harness for each row keeps one row's Location and "built" marker from showing up in the
    // next.
    testing::PageHarness h(testing::HarnessOptions{.build_schema = false, .with_demo = false});
    h.Query(c.query);
    h.Create(kRedirectProbe);
    h.Page().field("html_off") = Variant(c.html_off);
    h.Page().field("html_shtml") = Variant(c.ext);
    const bool went_on = h.RunBlock(1);
    EXPECT_EQ(h.Location(), c.location);
    // RunBlock's result and the marker field must agree with the Location: a redirect ends the
    // block, and its absence lets it run to the end.
    EXPECT_EQ(went_on, c.location.empty());
    EXPECT_EQ(h.FieldValue("Sort_off").Text(), c.location.empty() ? "built" : "");
  }
}

// The names the links use beyond the kinds above, and a copy's file name.
TEST(StaticPageRule, LinkedAndPagedNamesAndTheFileName) {
  // LinkedPageStem takes no page kind, so lists of one or two ids are both valid, and "03" becomes
  // 3 as in the other stems.
  const std::vector<Variant> trade_category{N(3)}, subcategory{Variant("03"), N(12)};
  EXPECT_EQ(LinkedPageStem(trade_category), "3");
  EXPECT_EQ(LinkedPageStem(subcategory), "3-12");
  // An empty list is refused too, and there is no allowance for an empty level as offers have.
  for (const std::vector<Variant>& bad : std::vector<std::vector<Variant>>{
           {}, {Variant("")}, {N(3), Variant::Null()}, {N(-3)}, {Variant("3a")}, {Variant(1.5)}}) {
    EXPECT_EQ(LinkedPageStem(bad), std::nullopt);
  }
  // The first page keeps the plain stem; later pages add an underscore and their number.
  EXPECT_EQ(PagedStem("3-12-105", 1), "3-12-105");
  EXPECT_EQ(PagedStem("3-12-105", 4), "3-12-105_4");
  testing::PageHarness h(testing::HarnessOptions{.build_schema = false, .with_demo = false});
  h.Create(kRedirectProbe);
  // With html_shtml not yet set the dot is still written, so the extension has to be loaded before
  // the name is used.
  EXPECT_EQ(StaticFileName(h.Page(), "2-15"), "2-15.");
  h.Page().field("html_shtml") = Variant("shtml");
  EXPECT_EQ(StaticFileName(h.Page(), "2-15"), "2-15.shtml");
}

// (html_off, Sort_off) -> whether a detail link and a list link address the copy: as the
// pages linked to would redirect, a switch that is no number counting as 0.
TEST(StaticPageRule, LinksAddressTheCopyWhereThePageWouldRedirect) {
  const Variant e;
  // A faulty switch gives false here where StaticPageTest would throw, so a page can still write
  // its links. In the row with "1" and "x", the detail link ignores Sort_off and is true, while
  // the list link takes "x" as 0 and is false.
  struct Case {
    Variant html_off, sort_off;
    bool detail, list;
  } cases[] = {
      {Variant("0"), Variant("1"), false, false},
      {Variant("1"), Variant("0"), true, false},
      {Variant("1"), Variant("1"), true, true},
      {Variant("2"), Variant("1"), true, true},
      {N(1), N(1), true, true},
      {e, e, false, false},
      {Variant(""), Variant("1"), false, false},
      {Variant("yes"), Variant("1"), false, false},
      {Variant("1"), Variant("x"), true, false},
      {Variant::Null(), Variant("1"), false, false},
  };
  int row = 0;
  for (const Case& c : cases) {
    testing::PageHarness h(testing::HarnessOptions{.build_schema = false, .with_demo = false});
    h.Create(kRedirectProbe);
    h.Page().field("html_off") = c.html_off;
    h.Page().field("Sort_off") = c.sort_off;
    EXPECT_EQ(LinksToStaticCopy(h.Page(), StaticCaller::DetailPage), c.detail) << "row " << row;
    EXPECT_EQ(LinksToStaticCopy(h.Page(), StaticCaller::ListPage), c.list) << "row " << row;
    ++row;
  }
}

TEST(StaticPageRule, FramesMarksAndLinks) {
  EXPECT_EQ(GeneratorFrameRow("index/index.asp"),
            "<tr><td height=\"30\"><iframe src=\"../../admin/makehtml/index/index.asp\" frameborder=\"0\" "
            "scrolling=\"no\" width=\"100%\" height=\"30\"></iframe></td></tr>\r\n");
  std::vector<std::string> sell;
  for (const GeneratorFrame& f : GeneratorFramesOf(PostKind::SellOffer)) sell.emplace_back(f.address);
  // Comparing whole vectors fixes the order of the frames as well as their addresses.
  EXPECT_EQ(sell, (std::vector<std::string>{
                      "tradeinfo/makedetail.asp?full=update", "tradeinfo/makeofferlist.asp?all=update&typeid_2=",
                      "tradeinfo/makelist.asp?all=update&typeid=", "tradeinfo/maketrade.asp?all=update&sortid=",
                      "index/trade_index.asp", "index/index.asp"}));
  int list_frames = 0;
  // list_frame adds 0 or 1 for each frame; three of the six being list frames leaves three when
  // lists are switched off.
  for (const GeneratorFrame& f : GeneratorFramesOf(PostKind::SellOffer)) list_frames += f.list_frame;
  EXPECT_EQ(list_frames, 3);  // three frames with Sort_off 0, six with 1

  const std::string red = "<font color=\"#FF0000\">×</font>", green = "<font color=\"#008000\">√</font>";
  EXPECT_EQ(HtmlPassMark(N(0)), red);
  EXPECT_EQ(HtmlPassMark(Variant("0")), red);
  EXPECT_EQ(HtmlPassMark(N(1)), green);
  EXPECT_EQ(HtmlPassMark(N(2)), green);
  // Null is not zero, so it gets the green mark like any other non-zero value.
  EXPECT_EQ(HtmlPassMark(Variant::Null()), green);
  EXPECT_EQ(
      GenerateLink(GeneratedRow::Offer, "17"),
      "<a href=\"../../admin/makehtml/tradeinfo/makedetail.asp?full=update&info_id=17\" title=\"点击生成此信息\" "
      "target=\"_blank\">生成</a>");
  // The two kinds of row differ in the folder and in the query: an offer's number travels as
  // info_id, a product's as id.
  EXPECT_EQ(
      GenerateLink(GeneratedRow::Product, "9"),
      "<a href=\"../../admin/makehtml/productshow/makedetail.asp?all=updatel&id=9\" title=\"点击生成此信息\" "
      "target=\"_blank\">生成</a>");
}

// (offer type, extension) -> the copies removed, and nothing else.
TEST(StaticPageRule, DeletesNameEveryCopyOfTheRow) {
  // In stem order, with the row id last: 1-11-111-5.
  const StaticPageIds ids{N(1), N(11), N(111), N(5)};
  using V = std::vector<std::string>;
  // The .html copy is named whatever the current extension is; another accepted extension adds a
  // second path, so copies made under either setting are covered.
  EXPECT_EQ(OfferCopyPaths(ids, Variant("卖"), Variant("html")), V{"/tradeinfo/offerdetail/1-11-111-5.html"});
  EXPECT_EQ(OfferCopyPaths(ids, Variant("卖"), Variant("shtml")),
            (V{"/tradeinfo/offerdetail/1-11-111-5.html", "/tradeinfo/offerdetail/1-11-111-5.shtml"}));
  EXPECT_EQ(OfferCopyPaths(ids, Variant("买"), Variant("html")),
            (V{"/tradeinfo/offerdetail/1-11-111-5.html", "/seller/offerdetail/1-11-111-5.html"}));
  // A type that is neither of the two known words is handled like a buy offer, with both folders
  // named, and the extension "../x" adds no path.
  EXPECT_EQ(OfferCopyPaths(ids, Variant("其他"), Variant("../x")),
            (V{"/tradeinfo/offerdetail/1-11-111-5.html", "/seller/offerdetail/1-11-111-5.html"}));
  EXPECT_EQ(OfferCopyPaths({N(1), N(11), Variant::Null(), N(5)}, Variant("卖"), Variant("html")),
            V{"/tradeinfo/offerdetail/1-11--5.html"});
  // One id that is no number yields an empty list, not a partial path.
  EXPECT_EQ(OfferCopyPaths({N(1), Variant("x"), N(111), N(5)}, Variant("卖"), Variant("html")), V{});
  EXPECT_EQ(ProductCopyPaths(ids, Variant("shtml")),
            (V{"/productshow/offerdetail/1-11-111-5.html", "/productshow/offerdetail/1-11-111-5.shtml"}));
  // Products allow no empty level, so the Null that still gave an offer the path "1-11--5" gives
  // no path here.
  EXPECT_EQ(ProductCopyPaths({N(1), N(11), Variant::Null(), N(5)}, Variant("html")), V{});
}

}  // namespace
}  // namespace qv::frame
