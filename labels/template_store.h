// The template store: the single row of Qv_pelk_Temp, one text column per template slot (page
// templates, style sheets, custom blocks and their names). Public pages read one column of the
// first row; the template editors read and update their own columns of row 1. Stateless; runs
// on the page object's own thread.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "frame/page_object.h"
#include "platform/ado/ado.h"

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
vb::Variant ReadTemplate(frame::PageObject& page, std::string_view column, const frame::Field* slot = nullptr);

// How an editor opens its columns of row 1: to show them, or to store into them.
enum class TemplateRowAccess { ReadOnly, Optimistic };

// The editors' statement: "select", `blanks` blanks, `columns` joined by ",", and
// " from Qv_pelk_Temp where id=1". Raises Invalid procedure call (5) when the list is empty,
// `blanks` is below 1 or a column is no template slot, so only known names reach the text.
std::string TemplateRowQuery(std::span<const std::string> columns, int blanks = 1);

// Sets the page field `sql_field` to TemplateRowQuery(columns, blanks), stores a new record set
// in `rs_field` (so the page object releases it, also when the open fails) and opens the query
// on the page's `conn` with a keyset cursor, read-only or with optimistic locking. Raises as
// TemplateRowQuery does, and when the open fails.
std::shared_ptr<ado::Recordset> OpenTemplateRow(frame::PageObject& page, const frame::Field& sql_field,
                                                const frame::Field& rs_field, std::span<const std::string> columns,
                                                TemplateRowAccess access, int blanks = 1);

}  // namespace qv::labels
