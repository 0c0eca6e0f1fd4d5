// The shared pieces of the public news pages: id and position keys, the static-page switches,
// field appends, record sets on the page's connection, and the block of the two template-only
// pages. Nothing here writes to the response except the malformed-id redirect and the block of
// the template-only pages.
#include "info/news_support.h"

#include <cstdint>
#include <string>

#include "frame/fields.h"
#include "frame/paging.h"
#include "frame/static_pages.h"
#include "labels/label_engine.h"
#include "labels/template_store.h"
#include "platform/vb/functions.h"
#include "platform/web/web.h"

namespace qv::pages::news {

namespace f = frame::f;

namespace {

const frame::Field pencat{"pencat"};

// Decimal digits with an optional sign and blanks around them, in the Long range.
bool ParseWholeNumber(std::string_view text, int32_t& out) {
  size_t b = 0, e = text.size();
  while (b < e && text[b] == ' ') ++b;
  while (e > b && text[e - 1] == ' ') --e;
  bool negative = false;
  if (b < e && (text[b] == '+' || text[b] == '-')) {
    negative = text[b] == '-';
    ++b;
  }
  if (b == e) return false;
  int64_t value = 0;
  for (size_t k = b; k < e; ++k) {
    const char c = text[k];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
    if (value > 2147483648LL) return false;
  }
  if (negative) value = -value;
  if (value > 2147483647LL) return false;
  out = static_cast<int32_t>(value);
  return true;
}

}  // namespace

Variant RequestId(std::string_view key) {
  const Variant value = frame::Request()(key);
  if (IsBlank(value)) return Variant();
  int32_t id = 0;
  if (!ParseWholeNumber(value.Text(), id)) {
    frame::Response().Redirect(frame::kMalformedParameterRedirect);
    frame::RaiseAbort();
  }
  return Variant(id);
}

void CloseConnection(PageObject& page) {
  PageConnection(page)->Close();
  page[f::conn] = Variant::Nothing();
}

frame::BlockFn TemplatePageBlock(std::string_view column, frame::StaticPageKind kind) {
  return [column = std::string(column), kind](PageObject& page) {
    // Only html_off decides; the copy sits beside the page, so the address has no folder.
    frame::RedirectToStaticCopy(page, frame::StaticCaller::DetailPage, kind, {});
    page[pencat] = labels::ReadTemplate(page, column, &f::rs);
    page[pencat] = labels::Yult_HtmlResult(page, page[pencat]);
    frame::Response().Write(page[pencat]);
  };
}

}  // namespace qv::pages::news
