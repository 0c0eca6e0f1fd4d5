// The static-page rule of the whole site, in one place: where the static copy of each kind of
// page lies and how its name is made from ids, which switch test each caller makes, the redirect
// of a public page to its copy, the generator frames that a member's post opens, the mark and
// generate cells of the review lists, and the copies a delete removes. The pages that apply the
// rule call these; none of them builds a static name or tests a static switch of its own.
// Stateless; every function runs on the page object's thread through its PageContext.
#pragma once

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frame/page_object.h"

namespace qv::frame {

// ---- Kinds: folders and names ----------------------------------------------------------------

// The kinds of page whose copy the system names. A buy offer's copy lies in the buy-offer
// section, where the buy-offer generators write it.
enum class StaticPageKind {
  SellOffer,     // tradeinfo/offerdetail/ sortid-typeid-typeid_2-info_id
  BuyOffer,      // seller/offerdetail/    sortid-typeid-typeid_2-info_id
  Product,       // productshow/offerdetail/ sortid-typeid-typeid_2-id
  ProductList,   // productshow/offerlist/ sortid-typeid-typeid_2
  NewsItem,      // info/detail/ typeid-newsid
  NewsCategory,  // info/community/ typeid
  NewsHome,      // info/ index
  HotNews,       // info/hot/ index
};

// The folder of a kind's copies from the site root, with "/" before and after ("/info/hot/").
std::string_view StaticPageFolder(StaticPageKind kind);

// Whether an empty category level may stand in a name (an offer without a third level gives
// 3-12--45). The row id, the last id, is never empty.
enum class EmptyLevels { Refuse, Allow };

// The name before the point: the ids joined with "-", each the decimal text of a whole number
// without sign or leading zeros (a number, or a text of digits); nullopt when an id is none (a
// fraction, a sign, letters, blanks, or an empty value where `levels` refuses it). The kinds
// with a fixed name ("index") take no ids.
std::optional<std::string> StaticPageStem(StaticPageKind kind, std::span<const Variant> ids,
                                          EmptyLevels levels = EmptyLevels::Refuse);

// The name before the point of a page that the site's links address but no operation of the
// system names (the category pages of the trade sections: sortid, or sortid-typeid): the ids
// joined as StaticPageStem joins them, none empty; nullopt when an id is none.
std::optional<std::string> LinkedPageStem(std::span<const Variant> ids);

// The name before the point of page `page_no` of a static list: the list's own name for the
// first page, the name, "_" and the number for every later one.
std::string PagedStem(std::string_view stem, long long page_no);

// A copy's file name: the name before the point, "." and html_shtml as the page loaded it.
std::string StaticFileName(PageObject& page, std::string_view stem);

// ---- Switch tests ----------------------------------------------------------------------------

// Who tests the switches. Each caller tests them its own way:
//   DetailPage    product detail, news detail, news home, hot news: built when html_off = 0
//   ListPage      product list, news category: built when html_off = 0 or Sort_off = 0 (both
//                 are compared before either decides)
//   SavePanel     the result panel of a member save page: approval switch = 0 waits for review;
//                 else html_off = 1 opens the frames, the list frames only when Sort_off = 1
//   CheckedList   \admin\mysj\admin_Check.asp, \admin\spzs\admin_Check.asp: the generate link
//                 when html_off = 1 and the view is not the text "0"
//   OrdinaryList  \admin\mysj\index.asp: the link when html_off is not the text "0" and the view
//                 is not "0"
// Numbers are compared as numbers: an Empty switch (no prologue loaded it) is 0; on the public
// pages and the panels a switch that is no number ("", letters) raises Type mismatch, the
// block's error exit; in the checked lists it is no 1, so no link is written.
enum class StaticCaller { DetailPage, ListPage, SavePanel, CheckedList, OrdinaryList };

enum class StaticOutcome {
  BuiltOnRequest,  // public pages
  Redirect,
  AwaitingReview,  // save panels
  NoFrames,
  DetailFrames,  // the frames without the list frames
  AllFrames,
  GenerateLink,  // review lists
  NoLink,
};

// The values a test reads; callers leave what they do not have Empty.
struct StaticSwitches {
  Variant html_off, Sort_off;
  Variant view;      // the lists' "action"
  Variant approval;  // the save panel's approval switch
};

// The outcome of `caller`'s test.
StaticOutcome StaticPageTest(StaticCaller caller, const StaticSwitches& switches);

// The page fields html_off and Sort_off as a test reads them.
StaticSwitches PageSwitches(PageObject& page);

// Whether a link to a page of `caller` (DetailPage or ListPage) addresses the page's copy:
// the page's own test, on the linking page's switches, sends it there. A switch that is no
// number, which that test refuses, counts as 0 here, so the link leads to the page built on
// request.
bool LinksToStaticCopy(PageObject& page, StaticCaller caller);

// ---- The redirect of a public page -----------------------------------------------------------

// When the page's test (DetailPage or ListPage) sends it to the copy: takes the request values
// `keys` in order, each a whole number (blanks around allowed; blank, a sign, a fraction or
// letters are refused with the malformed-parameter redirect), joins them into the kind's name,
// adds "." and html_shtml, redirects to that bare name (the copy lies in the page's own folder)
// and raises the abort code. Returns when the page is to be built on request.
void RedirectToStaticCopy(PageObject& page, StaticCaller caller, StaticPageKind kind,
                          std::initializer_list<std::string_view> keys);

// ---- Generator frames ------------------------------------------------------------------------

// The folder of the generator pages as member pages address it.
inline constexpr std::string_view kGeneratorRoot = "../../admin/makehtml/";

// What a generator frame's address ends with, from the post's page fields.
enum class FrameValue {
  None,    // the address as it stands
  Level2,  // element 0 of CategoryId (typeid)
  Level3,  // element 1 of CategoryId (typeid_2)
  Root,    // the top level the row was stored under
};

// One generator of a post: its address after kGeneratorRoot, the value appended to it
// (URL-encoded), and whether it is one of the list frames (written only when Sort_off is 1).
struct GeneratorFrame {
  std::string_view address;
  FrameValue value = FrameValue::None;
  bool list_frame = false;
};

// The generators a post opens, in order.
enum class PostKind { SellOffer, BuyOffer, Product, Exhibition };
std::span<const GeneratorFrame> GeneratorFramesOf(PostKind kind);

// The frame table around the rows.
inline constexpr std::string_view kFrameTableOpen =
    "<table width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\">\r\n";
inline constexpr std::string_view kFrameTableClose = "</table>\r\n";
// One row of the table: a cell of height 30 with the frame of kGeneratorRoot + `address`.
std::string GeneratorFrameRow(std::string_view address);

// Whether a row's html_pass already holds the mark a dynamic detail view sets (the number 1): the
// view then leaves the row as it is rather than writing the same value again.
bool HoldsGenerationMark(const Variant& html_pass);

// ---- Review lists ----------------------------------------------------------------------------

// The html_pass mark of a row: a red "×" for 0, a green "√" for any other value.
std::string HtmlPassMark(const Variant& html_pass);

// The generate link of a row: the sell-offer detail generator for offers of either type, the
// product detail generator for products; opened in a new window.
enum class GeneratedRow { Offer, Product };
std::string GenerateLink(GeneratedRow row, std::string_view id);

// ---- Deletes ---------------------------------------------------------------------------------

// The ids that name a row's copy, as stored.
struct StaticPageIds {
  Variant sortid, typeid_, typeid_2, id;
};

// The site paths of every copy of one offer: its page in the sell-offer folder (where the review
// lists' generate link writes it for every offer) and, for an offer that is not a sell offer
// ("卖"), in the buy-offer folder; each with ".html" and, when `html_shtml` is another plain
// extension, with it too. An empty category level joins as empty text; ids that make no name
// give no path (the row goes, its copy stays).
std::vector<std::string> OfferCopyPaths(const StaticPageIds& ids, const Variant& type, const Variant& html_shtml);
// The same for one product; every id must be a whole number.
std::vector<std::string> ProductCopyPaths(const StaticPageIds& ids, const Variant& html_shtml);

}  // namespace qv::frame
