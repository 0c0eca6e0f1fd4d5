// What the public news pages share: the check of their id keys ("typeid", "ttid"), the frame's
// page values they read (frame/page_values.h), and the block of the news home and hot-news pages, which differ only in their
// template column. Stateless; runs on the page object's own thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "frame/page_object.h"
#include "frame/page_values.h"
#include "frame/static_pages.h"
#include "frame/writers.h"
#include "platform/ado/ado.h"

namespace qv::pages::news {

using frame::PageObject;
using vb::Variant;

// The line break the pages put after their lines.
using frame::kCrLf;

using frame::Append;
using frame::IdText;
using frame::IsBlank;
using frame::OpenReadOnly;
using frame::PageConnection;
using frame::RequestedListPage;
using frame::RequestedPosition;
using frame::SwitchOn;

// Closes the page's connection and sets `conn` to Nothing.
void CloseConnection(PageObject& page);

// The own block of the news home and hot-news pages: with static pages off, the expanded
// template of column `column` (info_index, info_hot) written once; with them on, the redirect to
// "index." and the extension in the page's own folder, then the abort code.
frame::BlockFn TemplatePageBlock(std::string_view column, frame::StaticPageKind kind);

}  // namespace qv::pages::news
