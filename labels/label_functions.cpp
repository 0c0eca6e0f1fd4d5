// The label functions that templates and page fields call: Qv_href and Qv_hrefnext (addresses
// of category lists and detail pages, dynamic or static), Qv_custom (the custom blocks of the
// template store) and the style-sheet values behind "{Qv_css1}" to "{Qv_css5}".
//
// Addresses. The template writes the folder in front of the label, so each function yields the
// rest of the address: a page name with its query text, or the name of the static copy when the
// page linked to would send its visitor there (frame/static_pages.h: html_off for detail pages,
// html_off and Sort_off for category lists; a switch that is missing or not a number counts as
// off). EXT is html_shtml.
//
//   call                              folder in front           dynamic                                            static
//   Qv_href(1,S,0,0,0)                /tradeinfo/trade/         list.asp?sortid=S                                  S.EXT
//   Qv_href(2,0,T,0,0)   news type    ../community/             list.asp?typeid=T                                  T.EXT
//   Qv_href(2,S,T,0,0)   S <> 0       ../trade/                 list.asp?sortid=S&typeid=T                         S-T.EXT
//   Qv_href(3,S,T,T2,0)               ../offerlist/             offerlist.asp?sortid=S&typeid=T&typeid2=T2         S-T-T2.EXT
//   Qv_href(4,0,T,0,N)   news item    /info/detail/             detail.asp?typeid=T&ttid=N                         T-N.EXT
//   Qv_href(4,S,T,T2,N)  S <> 0       .../offerdetail/          detail.asp?sortid=S&typeid=T&typeid2=T2&ttid=N     S-T-T2-N.EXT
//   Qv_hrefnext(3,S,T,T2,0,P)         (the list's own folder)   "offerlist.asp?sortid=S&typeid=T&typeid2=T2&page2=P"  "S-T-T2.EXT", "S-T-T2_P.EXT" for P > 1
//   Qv_hrefnext(2,0,T,0,0,P)          (the list's own folder)   "list.asp?typeid=T&page2=P"                        "T.EXT", "T_P.EXT" for P > 1
//
// Qv_hrefnext is written as a whole, unquoted attribute value (links and page-choice options,
// where "selected" follows it directly), so it yields its address in double quotes.
// Every argument must be a whole number written in digits; anything else, an unknown kind or a
// wrong argument count raises, and the engine writes nothing for the label.
#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frame/fields.h"
#include "frame/static_pages.h"
#include "labels/internal.h"
#include "labels/label_engine.h"
#include "platform/ado/ado.h"
#include "platform/vb/functions.h"

namespace qv::labels {

namespace detail {

bool IEquals(std::string_view a, std::string_view b) { return vb::EqualsIgnoreCase(a, b); }

namespace {

// An argument as a whole number in plain digits; Type mismatch for anything else.
long long Whole(std::string_view s) {
  if (s.empty() || s.size() > 15) throw vb::ScriptError(vb::err::kTypeMismatch);
  long long n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') throw vb::ScriptError(vb::err::kTypeMismatch);
    n = n * 10 + (c - '0');
  }
  return n;
}

long long Whole(const Variant& v) { return Whole(std::string_view(v.Value().Text())); }

std::string N(long long n) { return std::to_string(n); }

// The ids of a copy's name, as the static-page rule takes them.
std::vector<Variant> Ids(std::initializer_list<long long> ids) {
  std::vector<Variant> out;
  for (long long n : ids) out.emplace_back(N(n));
  return out;
}

// A page name and its query text, "list.asp?sortid=3&typeid=12", in double quotes when `quoted`.
std::string Query(bool quoted, std::string_view name,
                  std::initializer_list<std::pair<std::string_view, long long>> values) {
  // Names of at most 13 characters, four keys of at most 7 and numbers of at most 15 digits.
  char text[160];
  char* at = text;
  auto put = [&](std::string_view part) { at = std::copy(part.begin(), part.end(), at); };
  if (quoted) *at++ = '"';
  put(name);
  char sep = '?';
  for (const auto& [key, n] : values) {
    *at++ = sep;
    put(key);
    *at++ = '=';
    at = std::to_chars(at, text + sizeof text, n).ptr;
    sep = '&';
  }
  if (quoted) *at++ = '"';
  return std::string(text, at);
}

}  // namespace

LinkTargets TakeLinkTargets(PageObject& page) {
  return {frame::LinksToStaticCopy(page, frame::StaticCaller::DetailPage),
          frame::LinksToStaticCopy(page, frame::StaticCaller::ListPage)};
}

namespace {

// The address of Qv_href, or of Qv_hrefnext with `page_no` > 0. Whether a link addresses the
// copy, and the copy's name, are the static-page rule's: a detail link when the detail page
// would redirect, a list link when the list page would (`targets`, or the page's switches
// tested here when null).
std::string Address(PageObject& page, const LinkTargets* targets, long long kind, long long s, long long t,
                    long long t2, long long id, long long page_no) {
  using frame::StaticPageKind;
  const LinkTargets taken = targets ? *targets : TakeLinkTargets(page);
  const bool details_static = taken.detail_copies;
  const bool lists_static = taken.list_copies;
  // Qv_hrefnext's address stands as a whole attribute value: in double quotes.
  const bool quoted = page_no > 0;
  auto copy = [&](const std::optional<std::string>& stem) {
    if (!stem) throw vb::ScriptError(vb::err::kInvalidProcedureCall);
    std::string name = frame::StaticFileName(page, quoted ? frame::PagedStem(*stem, page_no) : *stem);
    return quoted ? "\"" + name + "\"" : name;
  };

  if (page_no > 0) {
    if (kind == 3) {
      if (lists_static) return copy(frame::StaticPageStem(StaticPageKind::ProductList, Ids({s, t, t2})));
      return Query(quoted, "offerlist.asp", {{"sortid", s}, {"typeid", t}, {"typeid2", t2}, {"page2", page_no}});
    }
    if (kind == 2 && s == 0) {
      if (lists_static) return copy(frame::StaticPageStem(StaticPageKind::NewsCategory, Ids({t})));
      return Query(quoted, "list.asp", {{"typeid", t}, {"page2", page_no}});
    }
    throw vb::ScriptError(vb::err::kInvalidProcedureCall);
  }
  switch (kind) {
    case 1:
      if (lists_static) return copy(frame::LinkedPageStem(Ids({s})));
      return Query(quoted, "list.asp", {{"sortid", s}});
    case 2:
      if (s == 0) {
        if (lists_static) return copy(frame::StaticPageStem(StaticPageKind::NewsCategory, Ids({t})));
        return Query(quoted, "list.asp", {{"typeid", t}});
      }
      if (lists_static) return copy(frame::LinkedPageStem(Ids({s, t})));
      return Query(quoted, "list.asp", {{"sortid", s}, {"typeid", t}});
    case 3:
      if (lists_static) return copy(frame::StaticPageStem(StaticPageKind::ProductList, Ids({s, t, t2})));
      return Query(quoted, "offerlist.asp", {{"sortid", s}, {"typeid", t}, {"typeid2", t2}});
    case 4:
      if (s == 0) {
        if (details_static) return copy(frame::StaticPageStem(StaticPageKind::NewsItem, Ids({t, id})));
        return Query(quoted, "detail.asp", {{"typeid", t}, {"ttid", id}});
      }
      // A product, or a sell offer, whose copy is named alike.
      if (details_static) return copy(frame::StaticPageStem(StaticPageKind::Product, Ids({s, t, t2, id})));
      return Query(quoted, "detail.asp", {{"sortid", s}, {"typeid", t}, {"typeid2", t2}, {"ttid", id}});
    default: throw vb::ScriptError(vb::err::kInvalidProcedureCall);
  }
}

// Qv_href and Qv_hrefnext on their arguments (page values, or the texts of a label).
template <class Args>
std::string HrefAddress(PageObject& page, const Args& a, const LinkTargets* targets) {
  if (a.size() != 5) throw vb::ScriptError(vb::err::kInvalidProcedureCall);
  return Address(page, targets, Whole(a[0]), Whole(a[1]), Whole(a[2]), Whole(a[3]), Whole(a[4]), 0);
}

template <class Args>
std::string HrefNextAddress(PageObject& page, const Args& a, const LinkTargets* targets) {
  if (a.size() != 6) throw vb::ScriptError(vb::err::kInvalidProcedureCall);
  long long page_no = Whole(a[5]);
  if (page_no < 1) throw vb::ScriptError(vb::err::kInvalidProcedureCall);
  return Address(page, targets, Whole(a[0]), Whole(a[1]), Whole(a[2]), Whole(a[3]), Whole(a[4]), page_no);
}

}  // namespace

void HrefBody(PageObject& page, frame::HelperArgs& a, Variant& r) { r = Variant(HrefAddress(page, a, nullptr)); }

void HrefNextBody(PageObject& page, frame::HelperArgs& a, Variant& r) {
  r = Variant(HrefNextAddress(page, a, nullptr));
}

std::string HrefText(PageObject& page, std::span<const std::string_view> args, const LinkTargets& targets) {
  return HrefAddress(page, args, &targets);
}

std::string HrefNextText(PageObject& page, std::span<const std::string_view> args, const LinkTargets& targets) {
  return HrefNextAddress(page, args, &targets);
}

namespace {

// Qv_custom on its arguments (page values, or the texts of a label).
template <class Args>
std::string CustomBlock(PageObject& page, const Args& a) {
  if (a.size() != 1) throw vb::ScriptError(vb::err::kInvalidProcedureCall);
  long long n = Whole(a[0]);
  if (n < 1 || n > 20) throw vb::ScriptError(vb::err::kInvalidProcedureCall);
  return ReadSlotText(page, CustomBlockSlot(static_cast<int>(n)));
}

}  // namespace

void CustomBody(PageObject& page, frame::HelperArgs& a, Variant& r) { r = Variant(CustomBlock(page, a)); }

std::string CustomText(PageObject& page, std::span<const std::string_view> args) {
  return CustomBlock(page, args);
}

std::string StyleSheetText(PageObject& page, int n) {
  if (n < 1 || n > 5) throw vb::ScriptError(vb::err::kInvalidProcedureCall);
  return ReadSlotText(page, StyleSheetSlot(n));
}

}  // namespace detail

Variant Qv_href(PageObject& page, Variant& kind, Variant& sortid, Variant& type_id, Variant& type_id_2,
                Variant& id) {
  return frame::RunHelper(page, "Qv_href", [&](Variant& r) {
    frame::HelperArgs a{kind, sortid, type_id, type_id_2, id};
    detail::HrefBody(page, a, r);
  });
}

Variant Qv_hrefnext(PageObject& page, Variant& kind, Variant& sortid, Variant& type_id, Variant& type_id_2,
                    Variant& id, Variant& page_no) {
  return frame::RunHelper(page, "Qv_hrefnext", [&](Variant& r) {
    frame::HelperArgs a{kind, sortid, type_id, type_id_2, id, page_no};
    detail::HrefNextBody(page, a, r);
  });
}

Variant Qv_custom(PageObject& page, Variant& n) {
  return frame::RunHelper(page, "Qv_custom", [&](Variant& r) {
    frame::HelperArgs a{n};
    detail::CustomBody(page, a, r);
  });
}

Variant StyleSheet(PageObject& page, int n) {
  return frame::RunHelper(page, "Qv_css" + std::to_string(n),
                          [&](Variant& r) { r = Variant(detail::StyleSheetText(page, n)); });
}

}  // namespace qv::labels
