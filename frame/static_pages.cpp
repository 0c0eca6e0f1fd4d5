// The static-page rule (frame/static_pages.h). What must stay true here:
// - a name is made only of whole-number ids joined with "-" (no sign, so the joins stay
//   unambiguous) and the extension as the settings hold it; nothing from a request reaches a
//   name unconverted;
// - a delete path is a site path from the root made of those names and a plain extension;
// - each caller's switch test is the one the table in the header gives, not a merged one.
#include "frame/static_pages.h"

#include <cmath>

#include "frame/page_values.h"
#include "frame/paging.h"
#include "platform/vb/functions.h"
#include "platform/vb/script_error.h"
#include "platform/web/web.h"

namespace qv::frame {

namespace {

struct KindRow {
  StaticPageKind kind;
  std::string_view folder;
  std::string_view fixed_name;  // "" when the name joins ids
  size_t ids;
};

constexpr KindRow kKinds[] = {
    {StaticPageKind::SellOffer, "/tradeinfo/offerdetail/", "", 4},
    {StaticPageKind::BuyOffer, "/seller/offerdetail/", "", 4},
    {StaticPageKind::Product, "/productshow/offerdetail/", "", 4},
    {StaticPageKind::ProductList, "/productshow/offerlist/", "", 3},
    {StaticPageKind::NewsItem, "/info/detail/", "", 2},
    {StaticPageKind::NewsCategory, "/info/community/", "", 1},
    {StaticPageKind::NewsHome, "/info/", "index", 0},
    {StaticPageKind::HotNews, "/info/hot/", "index", 0},
};

const KindRow& RowOf(StaticPageKind kind) {
  for (const KindRow& row : kKinds) {
    if (row.kind == kind) return row;
  }
  throw vb::ScriptError(vb::err::kInvalidProcedureCall);
}

// The decimal text of one id; "" for an empty value; nullopt for anything that is no whole
// number without a sign.
std::optional<std::string> IdPart(const Variant& id) {
  std::optional<std::string> text = IdText(id);
  if (!text || text->starts_with('-')) return std::nullopt;
  return text;
}

// What Value() gives, without a copy of a value that is no object: `held` keeps an object's
// default value.
const Variant& ValueOf(const Variant& value, Variant& held) {
  if (!value.is_object()) return value;
  held = value.Value();
  return held;
}

// Whether a loaded value compares with a number (Empty does, as 0).
bool ComparesAsNumber(const Variant& v) {
  return !(v.is_null() || v.is_array() || v.is_object() || (v.is_string() && !vb::IsNumeric(v)));
}

// A switch compared with a number as the public pages and panels compare it: Empty is 0, a
// value that is no number raises Type mismatch.
bool SwitchIs(const Variant& value, double n) {
  Variant held;
  const Variant& v = ValueOf(value, held);
  if (v.is_empty()) return n == 0;
  if (!ComparesAsNumber(v)) throw vb::ScriptError(vb::err::kTypeMismatch);
  return vb::CDbl(v) == n;
}

// The same compare in the checked review lists: a value that is no number equals no number.
bool NumberIs(const Variant& value, double n) {
  Variant held;
  const Variant& v = ValueOf(value, held);
  if (v.is_empty()) return n == 0;
  if (!ComparesAsNumber(v)) return false;
  return vb::CDbl(v) == n;
}

// The site's extension when it is a plain extension other than "html".
std::optional<std::string> OtherPlainExtension(const Variant& html_shtml) {
  const std::string ext = html_shtml.Value().Text();
  if (ext.empty() || ext.size() > 10 || vb::LCase(ext) == "html") return std::nullopt;
  for (char c : ext) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!ok) return std::nullopt;
  }
  return ext;
}

void AddCopyPaths(std::vector<std::string>& paths, StaticPageKind kind, const std::string& stem,
                  const Variant& html_shtml) {
  const std::string base = std::string(StaticPageFolder(kind)) + stem + ".";
  paths.push_back(base + "html");
  if (auto ext = OtherPlainExtension(html_shtml)) paths.push_back(base + *ext);
}

constexpr GeneratorFrame kSellOfferFrames[] = {
    {"tradeinfo/makedetail.asp?full=update"},
    {"tradeinfo/makeofferlist.asp?all=update&typeid_2=", FrameValue::Level3, true},
    {"tradeinfo/makelist.asp?all=update&typeid=", FrameValue::Level2, true},
    {"tradeinfo/maketrade.asp?all=update&sortid=", FrameValue::Root, true},
    {"index/trade_index.asp"},
    {"index/index.asp"}};
constexpr GeneratorFrame kBuyOfferFrames[] = {
    {"seller/makedetail.asp?full=update"},
    {"seller/makeofferlist.asp?all=update&typeid_2=", FrameValue::Level3, true},
    {"seller/makelist.asp?all=update&typeid=", FrameValue::Level2, true},
    {"seller/maketrade.asp?all=update&sortid=", FrameValue::Root, true},
    {"index/seller_index.asp"},
    {"index/index.asp"}};
constexpr GeneratorFrame kProductFrames[] = {
    {"productshow/makedetail.asp?all=updatel"},
    {"productshow/makeofferlist.asp?all=update&typeid_2=", FrameValue::Level3, true},
    {"productshow/makelist.asp?all=update&typeid=", FrameValue::Level2, true},
    {"index/index.asp"}};
constexpr GeneratorFrame kExhibitionFrames[] = {{"expo/makedetail_expo.asp?all=update"},
                                                {"expo/makelist.asp?all=all", FrameValue::None, true},
                                                {"index/expo_index.asp"},
                                                {"index/index.asp"}};

}  // namespace

std::string_view StaticPageFolder(StaticPageKind kind) { return RowOf(kind).folder; }

std::optional<std::string> StaticPageStem(StaticPageKind kind, std::span<const Variant> ids, EmptyLevels levels) {
  const KindRow& row = RowOf(kind);
  if (!row.fixed_name.empty()) {
    if (!ids.empty()) return std::nullopt;
    return std::string(row.fixed_name);
  }
  if (ids.size() != row.ids) return std::nullopt;
  // The offer and product kinds start with category levels; the last id is the row's own.
  const bool levelled = row.ids == 4 || kind == StaticPageKind::ProductList;
  std::string stem;
  for (size_t k = 0; k < ids.size(); ++k) {
    std::optional<std::string> part = IdPart(ids[k]);
    if (!part) return std::nullopt;
    const bool is_level = levelled && (kind == StaticPageKind::ProductList || k + 1 < ids.size());
    if (part->empty() && !(is_level && levels == EmptyLevels::Allow)) return std::nullopt;
    if (k > 0) stem += "-";
    stem += *part;
  }
  return stem;
}

std::optional<std::string> LinkedPageStem(std::span<const Variant> ids) {
  if (ids.empty()) return std::nullopt;
  std::string stem;
  for (const Variant& id : ids) {
    const std::optional<std::string> part = IdPart(id);
    if (!part || part->empty()) return std::nullopt;
    if (!stem.empty()) stem += "-";
    stem += *part;
  }
  return stem;
}

std::string PagedStem(std::string_view stem, long long page_no) {
  std::string name(stem);
  if (page_no > 1) name += "_" + std::to_string(page_no);
  return name;
}

std::string StaticFileName(PageObject& page, std::string_view stem) {
  const Variant* ext = page.find_field("html_shtml");
  return std::string(stem) + "." + (ext ? ext->Value().Text() : std::string());
}

StaticOutcome StaticPageTest(StaticCaller caller, const StaticSwitches& s) {
  switch (caller) {
    case StaticCaller::DetailPage:
      return SwitchIs(s.html_off, 0) ? StaticOutcome::BuiltOnRequest : StaticOutcome::Redirect;
    case StaticCaller::ListPage: {
      const bool pages_off = SwitchIs(s.html_off, 0);
      const bool lists_off = SwitchIs(s.Sort_off, 0);
      return pages_off || lists_off ? StaticOutcome::BuiltOnRequest : StaticOutcome::Redirect;
    }
    case StaticCaller::SavePanel:
      if (SwitchIs(s.approval, 0)) return StaticOutcome::AwaitingReview;
      if (!SwitchIs(s.html_off, 1)) return StaticOutcome::NoFrames;
      return SwitchIs(s.Sort_off, 1) ? StaticOutcome::AllFrames : StaticOutcome::DetailFrames;
    case StaticCaller::CheckedList:
      return NumberIs(s.html_off, 1) && s.view.Value().Text() != "0" ? StaticOutcome::GenerateLink
                                                                     : StaticOutcome::NoLink;
    case StaticCaller::OrdinaryList:
      return s.html_off.Value().Text() != "0" && s.view.Value().Text() != "0" ? StaticOutcome::GenerateLink
                                                                              : StaticOutcome::NoLink;
  }
  throw vb::ScriptError(vb::err::kInvalidProcedureCall);
}

StaticSwitches PageSwitches(PageObject& page) {
  StaticSwitches s;
  if (const Variant* v = page.find_field("html_off")) s.html_off = *v;
  if (const Variant* v = page.find_field("Sort_off")) s.Sort_off = *v;
  return s;
}

bool LinksToStaticCopy(PageObject& page, StaticCaller caller) {
  if (caller != StaticCaller::DetailPage && caller != StaticCaller::ListPage)
    throw vb::ScriptError(vb::err::kInvalidProcedureCall);
  StaticSwitches s = PageSwitches(page);
  for (Variant* v : {&s.html_off, &s.Sort_off}) {
    Variant held;
    if (!ComparesAsNumber(ValueOf(*v, held))) *v = Variant();
  }
  return StaticPageTest(caller, s) == StaticOutcome::Redirect;
}

void RedirectToStaticCopy(PageObject& page, StaticCaller caller, StaticPageKind kind,
                          std::initializer_list<std::string_view> keys) {
  if (StaticPageTest(caller, PageSwitches(page)) != StaticOutcome::Redirect) return;
  std::vector<Variant> ids;
  for (std::string_view key : keys) {
    // A name's id: whole, without sign, in the Long range.
    const int32_t id = RequireWholeId(Request()(key), WholeForm::Blanks);
    if (id < 0) RefuseMalformedParameter();
    ids.emplace_back(std::to_string(id));
  }
  const std::optional<std::string> stem = StaticPageStem(kind, ids);
  if (!stem) throw vb::ScriptError(vb::err::kInvalidProcedureCall);
  Response().Redirect(StaticFileName(page, *stem));
  RaiseAbort();
}

std::span<const GeneratorFrame> GeneratorFramesOf(PostKind kind) {
  switch (kind) {
    case PostKind::SellOffer: return kSellOfferFrames;
    case PostKind::BuyOffer: return kBuyOfferFrames;
    case PostKind::Product: return kProductFrames;
    case PostKind::Exhibition: return kExhibitionFrames;
  }
  return {};
}

std::string GeneratorFrameRow(std::string_view address) {
  return "<tr><td height=\"30\"><iframe src=\"" + std::string(kGeneratorRoot) + std::string(address) +
         "\" frameborder=\"0\" scrolling=\"no\" width=\"100%\" height=\"30\"></iframe></td></tr>\r\n";
}

bool HoldsGenerationMark(const Variant& html_pass) { return NumberIs(html_pass, 1); }

std::string HtmlPassMark(const Variant& html_pass) {
  return NumberIs(html_pass, 0) && !html_pass.Value().is_empty() ? "<font color=\"#FF0000\">×</font>"
                                                                 : "<font color=\"#008000\">√</font>";
}

std::string GenerateLink(GeneratedRow row, std::string_view id) {
  const std::string_view generator = row == GeneratedRow::Offer ? "tradeinfo/makedetail.asp?full=update&info_id="
                                                                : "productshow/makedetail.asp?all=updatel&id=";
  return "<a href=\"" + std::string(kGeneratorRoot) + std::string(generator) + std::string(id) +
         "\" title=\"点击生成此信息\" target=\"_blank\">生成</a>";
}

std::vector<std::string> OfferCopyPaths(const StaticPageIds& ids, const Variant& type, const Variant& html_shtml) {
  std::vector<std::string> paths;
  const Variant parts[] = {ids.sortid, ids.typeid_, ids.typeid_2, ids.id};
  const std::optional<std::string> stem = StaticPageStem(StaticPageKind::SellOffer, parts, EmptyLevels::Allow);
  if (!stem) return paths;
  AddCopyPaths(paths, StaticPageKind::SellOffer, *stem, html_shtml);
  if (type.Value().Text() != "卖") AddCopyPaths(paths, StaticPageKind::BuyOffer, *stem, html_shtml);
  return paths;
}

std::vector<std::string> ProductCopyPaths(const StaticPageIds& ids, const Variant& html_shtml) {
  std::vector<std::string> paths;
  const Variant parts[] = {ids.sortid, ids.typeid_, ids.typeid_2, ids.id};
  const std::optional<std::string> stem = StaticPageStem(StaticPageKind::Product, parts, EmptyLevels::Refuse);
  if (stem) AddCopyPaths(paths, StaticPageKind::Product, *stem, html_shtml);
  return paths;
}

}  // namespace qv::frame
