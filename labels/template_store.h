// The template store: the single row of Qv_pelk_Temp, one text column per template slot (page
// templates, style sheets, custom blocks and their names). Public pages read one column of the
// first row. Stateless; runs on the page object's own thread.
#pragma once

#include <string_view>

#include "frame/page_object.h"

namespace qv::labels {

// The template columns of Qv_pelk_Temp, grouped by the editor that owns them.
extern const std::string_view kTemplateSlots[94];

// True when `column` names one of the template columns (case-insensitive).
bool IsTemplateSlot(std::string_view column);

// The text of template column `column` in the first row of Qv_pelk_Temp ("select <column> from
// Qv_pelk_Temp", keyset, read-only, on the page's `conn`), NULL as "". Raises when the column
// is no template slot, when there is no row or when the query fails, so a page block's error
// exit handles it. With `slot`, the record set is kept in that page field (pages whose field rs
// holds it): closed after the read, left open when the read fails, released with the page.
// Every read of a template, by any page or editor, goes through here: only a column of the
// slot list ever reaches the statement.
vb::Variant ReadTemplate(frame::PageObject& page, std::string_view column,
                         const frame::Field* slot = nullptr);

}  // namespace qv::labels
