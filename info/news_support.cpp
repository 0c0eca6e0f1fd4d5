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

}  // namespace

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
