// What the advertisement pages share about a row of Qv_ad: the display kinds with their labels,
// the posted columns that the add and the edit store with the cleaning each applies, the
// advertisement number of a new row, and the whole-number ids of the edit and call-code pages.
// Stateless; every function works on the calling thread's page object and PageContext.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "frame/page_object.h"

namespace qv::pages::ad {

using frame::PageObject;
using vb::Variant;

// ---- Display kinds ---------------------------------------------------------------------------

// One display kind of ADType: its number and the label the edit form gives it.
struct AdKind {
  int32_t number;
  std::string_view label;
};
// The ten kinds in ascending order.
std::span<const AdKind> AdKinds();
// The kind whose address is text to show (HTML allowed) rather than a picture or Flash file.
inline constexpr int32_t kTextKind = 7;

// ---- Posted columns --------------------------------------------------------------------------

// How a page takes a posted value into its column.
enum class Intake {
  Trimmed,       // blanks removed at both ends
  DangerEncode,  // line breaks removed, apostrophes turned into double quotes, trimmed
  AsPosted,      // exactly as received
};

// One column that the add and the edit store from the posted key of the same name.
struct PostedColumn {
  std::string_view name;
  Intake on_add;
  Intake on_edit;
};
// The posted columns, in the order both pages assign them.
std::span<const PostedColumn> PostedColumns();

// The posted form value `column` as `intake` leaves it (DangerEncode through the page's helper).
Variant PostedValue(PageObject& page, std::string_view column, Intake intake);

// ---- Numbers ---------------------------------------------------------------------------------

// The advertisement number a new row takes: one more than the highest stored ADID, 1 for an
// empty table. Keeps the statement in `sql_field`, its record set in `rs_field` and the number
// in `number_field`, and returns the number.
int32_t NextAdNumber(PageObject& page, const frame::Field& sql_field, const frame::Field& rs_field,
                     const frame::Field& number_field);
// True when a stored row holds the advertisement number `number`.
bool AdNumberTaken(PageObject& page, int32_t number);

}  // namespace qv::pages::ad
