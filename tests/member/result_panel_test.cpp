// Tests of the post-save result panels of the four save pages and the one-working-day note:
// which branch a panel takes for its switches, the generator frames it writes and their order,
// and its silence when no row was stored in this request.
#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "tests/member/member_test_support.h"

namespace qv::pages::member::testing {
namespace {

// Ties a page class to the number of its panel block and the name of the field holding its
// approval switch, so that one helper can drive four pages whose numbers and switches differ. The
// tests refer to the constants below by address, and one test tells the ordinary offer page from
// the rest by comparing those pointers.
struct PanelPage {
  std::string prog_id;
  int panel_block;
  std::string approval;  // the page's approval switch
};
const PanelPage kOrdinaryOffer{"Quelvarin.Class542", 21, "cityinfokey"};
const PanelPage kFlaggedOffer{"Quelvarin.Class543", 21, "cityVIPinfokey"};
const PanelPage kProduct{"Quelvarin.Class527", 21, "citycpkey"};
const PanelPage kExhibition{"Quelvarin.Class504", 18, "cityexpokey"};

// The fields a save leaves for the panel.
struct Saved {
  // The defaults lead to the frames: a stored row, approval 1 and html_off 1, with Sort_off 0
  // leaving out the list frames. A test therefore changes just the value it is about.
  bool stored = true;
  Variant approval = Variant("1");
  Variant html_off = Variant("1");
  Variant sort_off = Variant("0");
  std::string type = "卖";
  // Already split, as the panel expects it: element 0 appears in the frames as typeid=12 and
  // element 1 as typeid_2=345.
  std::vector<Variant> category = {Variant("12"), Variant("345")};
  std::string root = "5";
  std::optional<std::string> info_type;  // InfoType as the save took it; none: not set
};

// Runs the panel block alone on a fresh page object. No earlier block runs, so the fields that a
// save would leave are set by hand between Create and RunBlock. The harness comes from the caller,
// who can still read its error log afterwards.
std::string RunPanel(PageHarness& h, const PanelPage& p, const Saved& s) {
  h.Create(p.prog_id);
  auto& page = h.Page();
  // Set only for a stored row; otherwise the field keeps the state Create gave it, which is what
  // the silence test depends on.
  if (s.stored) page.field("post_stored") = Variant(true);
  page.field(p.approval) = s.approval;
  page.field("html_off") = s.html_off;
  page.field("Sort_off") = s.sort_off;
  // Not every page has the offer type, category and root fields, so each is looked up before it is
  // assigned.
  if (page.find_field("p_z_Z_Type")) page.field("p_z_Z_Type") = Variant(s.type);
  if (page.find_field("CategoryId")) page.field("CategoryId") = Variant(s.category);
  if (page.find_field("sortid")) page.field("sortid") = Variant(s.root);
  // Assigned without a lookup, so a test may fill info_type only for a page that has InfoType, as
  // the two offer pages do.
  if (s.info_type) page.field("InfoType") = Variant(*s.info_type);
  h.RunBlock(p.panel_block);
  return h.Body();
}

std::vector<std::string> FrameSources(const std::string& body) {
  // Group 1 takes everything up to the next double quote, so the address is returned exactly as
  // written, query string included. The expression is static and is therefore compiled once.
  static const std::regex src("<iframe src=\"([^\"]*)\"");
  std::vector<std::string> out;
  // The iterator walks the matches from left to right, so the result keeps the order in which the
  // panel wrote its frames. A default-constructed iterator marks the end; a body without frames
  // gives an empty vector.
  for (auto it = std::sregex_iterator(body.begin(), body.end(), src); it != std::sregex_iterator(); ++it) {
    out.push_back((*it)[1].str());
  }
  return out;
}

const std::string kGen = "../../admin/makehtml/";
constexpr std::string_view kTwoHourNote =
    "<font color=\"#666666\">我们将在<font color=\"#FF0000\">2小时内</font>完成信息审核上网工作！</font>";
constexpr std::string_view kForumRow = "<font color=\"#666666\">&nbsp;</font><span class=\"forumRow\">";

// The offer type picks the directory and the index page, and Sort_off decides whether list frames
// stand between the detail frame and the index frames.
TEST(ResultPanelTest, FramesForEachPageKindAndSortSwitch) {
  struct Case {
    const PanelPage* page;
    std::string type;
    const char* sort_off;
    std::vector<std::string> frames;
  };
  const std::vector<std::string> sell = {kGen + "tradeinfo/makedetail.asp?full=update",
                                         kGen + "index/trade_index.asp", kGen + "index/index.asp"};
  // Sort_off 1 puts three list frames after the detail frame, from the narrowest level to the
  // widest: typeid_2=345, typeid=12, then sortid=5. With the detail frame and two index frames
  // that makes six.
  const std::vector<std::string> sell_sorted = {kGen + "tradeinfo/makedetail.asp?full=update",
                                                kGen + "tradeinfo/makeofferlist.asp?all=update&typeid_2=345",
                                                kGen + "tradeinfo/makelist.asp?all=update&typeid=12",
                                                kGen + "tradeinfo/maketrade.asp?all=update&sortid=5",
                                                kGen + "index/trade_index.asp",
                                                kGen + "index/index.asp"};
  const std::vector<std::string> buy = {kGen + "seller/makedetail.asp?full=update",
                                        kGen + "index/seller_index.asp", kGen + "index/index.asp"};
  const std::vector<std::string> buy_sorted = {kGen + "seller/makedetail.asp?full=update",
                                               kGen + "seller/makeofferlist.asp?all=update&typeid_2=345",
                                               kGen + "seller/makelist.asp?all=update&typeid=12",
                                               kGen + "seller/maketrade.asp?all=update&sortid=5",
                                               kGen + "index/seller_index.asp",
                                               kGen + "index/index.asp"};
  // The extra frames differ by page. A product adds two category lists but no top-level frame, so
  // it goes from two frames to four; an exhibition adds a single list without any id, going from
  // three to four.
  const Case cases[] = {
      {&kOrdinaryOffer, "卖", "0", sell},
      {&kOrdinaryOffer, "卖", "1", sell_sorted},
      {&kOrdinaryOffer, "买", "0", buy},
      {&kOrdinaryOffer, "", "1", buy_sorted},  // anything but "卖" is a buy offer
      {&kFlaggedOffer, "卖", "1", sell_sorted},
      {&kFlaggedOffer, "供应", "0", buy},
      {&kProduct, "", "0", {kGen + "productshow/makedetail.asp?all=updatel", kGen + "index/index.asp"}},
      {&kProduct,
       "",
       "1",
       {kGen + "productshow/makedetail.asp?all=updatel",
        kGen + "productshow/makeofferlist.asp?all=update&typeid_2=345",
        kGen + "productshow/makelist.asp?all=update&typeid=12", kGen + "index/index.asp"}},
      {&kExhibition,
       "",
       "0",
       {kGen + "expo/makedetail_expo.asp?all=update", kGen + "index/expo_index.asp", kGen + "index/index.asp"}},
      {&kExhibition,
       "",
       "1",
       {kGen + "expo/makedetail_expo.asp?all=update", kGen + "expo/makelist.asp?all=all",
        kGen + "index/expo_index.asp", kGen + "index/index.asp"}},
  };
  // A new harness for each case keeps the body and the error log of one panel from mixing with the
  // next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page->prog_id + " type '" + c.type + "' Sort_off " + c.sort_off);
    PageHarness h;
    Saved s;
    s.type = c.type;
    s.sort_off = Variant(c.sort_off);
    const std::string body = RunPanel(h, *c.page, s);
    // Comparing whole vectors checks number, order and text together, so an extra or misplaced
    // frame fails as well as a wrong address.
    EXPECT_EQ(FrameSources(body), c.frames);
    EXPECT_NE(body.find("frameborder=\"0\" scrolling=\"no\" width=\"100%\" height=\"30\""), std::string::npos);
    EXPECT_TRUE(h.ErrorLog().empty());
  }
}

// The closing text depends on the offer type as well as the page: the flagged offer page ends a
// sell offer right after the table, but adds the forum row for a buy offer.
TEST(ResultPanelTest, NoticeAndClosingLineOfEachPanel) {
  struct Case {
    const PanelPage* page;
    std::string type;
    std::string notice;
    std::string_view closing;
  };
  const Case cases[] = {
      {&kOrdinaryOffer, "买",
       "<span style=\"color: #FF0000; font-weight: bold\">网页正在生成中，请勿刷新本页！</span>", ""},
      {&kFlaggedOffer, "卖",
       "<span style=\"color: #FF0000\">信息正在生成，请等待（注意：在生成过程中请勿刷新或本页！）</span><br>", ""},
      {&kFlaggedOffer, "买",
       "<span style=\"color: #FF0000\">信息正在生成，请等待（注意：在生成过程中请勿刷新或本页！）</span><br>",
       kForumRow},
      {&kProduct, "",
       "<span style=\"color: #FF0000\">信息正在生成，请耐心等待（注意：在生成过程中请勿刷新或本页！）</span><br>",
       kForumRow},
      {&kExhibition, "",
       "<span style=\"color: #FF0000\">信息正在生成，请耐心等待（注意：在生成过程中请勿刷新本页！）</span><br>",
       kForumRow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page->prog_id + " " + c.type);
    PageHarness h;
    Saved s;
    s.type = c.type;
    const std::string body = RunPanel(h, *c.page, s);
    // With start position 0, rfind can match only at the beginning of the body, which makes this a
    // prefix test: the notice must come first, with the table directly after it.
    EXPECT_EQ(body.rfind(c.notice + "<table width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\">", 0),
              0u)
        << body;
    const std::string tail = "</table>\r\n" + std::string(c.closing);
    // Must stay ahead of the subtraction below: on a body shorter than the tail the unsigned
    // difference would wrap around and substr would throw.
    ASSERT_GE(body.size(), tail.size());
    EXPECT_EQ(body.substr(body.size() - tail.size()), tail);
  }
}

TEST(ResultPanelTest, ReviewBranchComesFirstAndStaticPagesOffWritesALineBreak) {
  for (const PanelPage* p : {&kOrdinaryOffer, &kFlaggedOffer, &kProduct, &kExhibition}) {
    SCOPED_TRACE(p->prog_id);
    {
      PageHarness h;  // posts wait for review: no frame, whatever html_off says
      Saved s;
      // Only approval changes; html_off keeps its default 1. A panel that tested html_off first
      // would write frames here and fail.
      s.approval = Variant("0");
      const std::string body = RunPanel(h, *p, s);
      EXPECT_TRUE(FrameSources(body).empty());
      if (p == &kOrdinaryOffer) {
        // The ordinary offer page has its own review notice with a membership link, so it is
        // checked in pieces; for the other three the whole body must equal the two-hour note.
        EXPECT_EQ(
            body.rfind(
                "</span></span><span style=\"color: #FF0000; font-weight: bold\">因您不是本站Zuv会员，信息不能直</span>",
                0),
            0u);
        EXPECT_NE(
            body.find("<a href=\"/login/vip.asp\" target=\"_blank\"><img src=\"../../login/images/start0.gif\" "
                      "alt=\"申请Zuv会员服务\" width=\"174\" height=\"22\" border=\"0\"></a>"),
            std::string::npos);
        EXPECT_NE(body.find("<font color=\"#666666\"><br>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;</font>"),
                  std::string::npos);
      } else {
        EXPECT_EQ(body, kTwoHourNote);
      }
    }
    {
      PageHarness h;  // published at once, static pages off
      Saved s;
      s.html_off = Variant("0");
      // Comparing the whole body shows that neither the review note nor the generating notice is
      // written besides the line break.
      EXPECT_EQ(RunPanel(h, *p, s), "\r\n");
    }
  }
}

// Both approval values are tried, so neither the review branch nor the publishing branch may open
// without a stored row.
TEST(ResultPanelTest, NothingWithoutAStoredRow) {
  for (const PanelPage* p : {&kOrdinaryOffer, &kFlaggedOffer, &kProduct, &kExhibition}) {
    for (const char* approval : {"0", "1"}) {
      PageHarness h;
      Saved s;
      s.stored = false;
      s.approval = Variant(approval);
      EXPECT_EQ(RunPanel(h, *p, s), "") << p->prog_id;
      EXPECT_TRUE(h.ErrorLog().empty());
    }
  }
}

// The switches are compared as numbers, and an empty string cannot be converted. Each part empties
// one switch and leaves the others at their defaults, so the panel gets as far as that switch
// before it stops.
TEST(ResultPanelTest, SwitchThatIsNoNumberStopsThePanelWithOneLogLine) {
  {
    PageHarness h;  // an empty approval switch: nothing written
    Saved s;
    s.approval = Variant("");
    EXPECT_EQ(RunPanel(h, kProduct, s), "");
    EXPECT_EQ(h.ErrorLogTexts(),
              (std::vector<std::string>{"\\member\\productshow\\save_product.asp, Velmarto21: Type mismatch"}));
  }
  {
    PageHarness h;  // an empty html_off: nothing written
    Saved s;
    s.html_off = Variant("");
    EXPECT_EQ(RunPanel(h, kExhibition, s), "");
    EXPECT_EQ(h.ErrorLogTexts().size(), 1u);
  }
  {
    PageHarness h;  // an empty Sort_off: tested before anything is written, so nothing is
    Saved s;
    s.sort_off = Variant("");
    EXPECT_EQ(RunPanel(h, kFlaggedOffer, s), "");
    EXPECT_EQ(h.ErrorLogTexts(),
              (std::vector<std::string>{"\\member\\tradeinfo\\save_info1.asp, Velmarto21: Type mismatch"}));
  }
}

// The second part exists but is empty, so the panel writes the frame with nothing after typeid_2=
// and logs no subscript error for a missing element.
TEST(ResultPanelTest, LevelValuesComeFromTheSplitCategory) {
  PageHarness h;  // "12," split: an empty level-3 id
  Saved s;
  s.sort_off = Variant("1");
  s.category = {Variant("12"), Variant("")};
  const auto frames = FrameSources(RunPanel(h, kProduct, s));
  // Detail, two lists and the index make four frames. The assertion stops the test before
  // frames[1] and frames[2] could be read beyond the end.
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames[1], kGen + "productshow/makeofferlist.asp?all=update&typeid_2=");
  EXPECT_EQ(frames[2], kGen + "productshow/makelist.asp?all=update&typeid=12");
}

// The top-level frame carries the top level the offer was stored under: InfoType, or the posted
// root category when InfoType is "mm".
TEST(ResultPanelTest, TopLevelFrameCarriesTheStoredTopLevel) {
  // The root category stays at the default 5 in both cases: InfoType 7 must override it and give
  // sortid=7, while mm must fall back to it and give sortid=5.
  struct Case {
    std::optional<std::string> info_type;
    std::string expected;
  } cases[] = {{"7", "tradeinfo/maketrade.asp?all=update&sortid=7"},
               {"mm", "tradeinfo/maketrade.asp?all=update&sortid=5"}};
  for (const PanelPage* p : {&kOrdinaryOffer, &kFlaggedOffer}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(p->prog_id + " " + *c.info_type);
      PageHarness h;
      Saved s;
      s.sort_off = Variant("1");
      s.info_type = c.info_type;
      const auto frames = FrameSources(RunPanel(h, *p, s));
      ASSERT_EQ(frames.size(), 6u);
      // In the six-frame order the top-level frame is the fourth, after the detail frame and the
      // two category lists, hence index 3.
      EXPECT_EQ(frames[3], kGen + c.expected);
    }
  }
}

// Block 22 follows the panel in block 21 and reads the same two fields. They are set directly, so
// the note is tested without a save or the panel's own output.
TEST(OneWorkingDayNoteTest, FollowsTheOrdinaryOfferPanel) {
  struct Case {
    bool stored;
    const char* cityinfokey;
    std::string expected;
  };
  // The three outcomes differ to the character: the note for a stored offer awaiting review, a
  // single blank for one published at once, and nothing at all when no row was stored.
  const Case cases[] = {
      {true, "0", "我们将在<font color=\"#FF0000\">一个工作日内</font>完成信息审核上网工作！"},
      {true, "1", " "},
      {false, "0", ""},
  };
  for (const Case& c : cases) {
    PageHarness h;
    h.Create("Quelvarin.Class542");
    if (c.stored) h.Page().field("post_stored") = Variant(true);
    h.Page().field("cityinfokey") = Variant(c.cityinfokey);
    h.RunBlock(22);
    EXPECT_EQ(h.Body(), c.expected);
  }
}

}  // namespace
}  // namespace qv::pages::member::testing
