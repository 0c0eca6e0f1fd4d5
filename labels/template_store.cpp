// The template store's column list, the read of one template and the editors' access to their
// columns of row 1. What must stay true: no text reaches a statement unless it is one of the
// template columns; the editors' statement names row 1 only.
#include "labels/template_store.h"

#include <array>
#include <iterator>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "frame/fields.h"
#include "frame/page_values.h"
#include "labels/internal.h"
#include "platform/ado/ado.h"
#include "platform/vb/functions.h"

namespace qv::labels {

constinit const std::string_view kTemplateSlots[94] = {
    // about-us pages
    "about_index",
    "about_products",
    "about_service",
    "about_job",
    "about_copyright",
    "about_sitmap",
    "about_pop",
    "about_link",
    "about_contact",
    "about_Fwtk",
    "about_fali",
    "about_yssm",
    "about_copy",
    // company directory
    "corporation_sort",
    "corporation_type",
    "corporation_type2",
    "corporation_detail",
    // style sheets ({Qv_css1} to {Qv_css5})
    "css1",
    "css2",
    "css3",
    "css4",
    "css5",
    // custom blocks ({Qv_custom(N)}) and their names
    "custom1",
    "custom_name1",
    "custom2",
    "custom_name2",
    "custom3",
    "custom_name3",
    "custom4",
    "custom_name4",
    "custom5",
    "custom_name5",
    "custom6",
    "custom_name6",
    "custom7",
    "custom_name7",
    "custom8",
    "custom_name8",
    "custom9",
    "custom_name9",
    "custom10",
    "custom_name10",
    "custom11",
    "custom_name11",
    "custom12",
    "custom_name12",
    "custom13",
    "custom_name13",
    "custom14",
    "custom_name14",
    "custom15",
    "custom_name15",
    "custom16",
    "custom_name16",
    "custom17",
    "custom_name17",
    "custom18",
    "custom_name18",
    "custom19",
    "custom_name19",
    "custom20",
    "custom_name20",
    // exhibitions
    "expo_type",
    "expo_detail",
    "expoinfo_type",
    "expoinfo_detail",
    // help centre
    "help_list",
    "help_detail",
    // home pages of the site and its sections
    "home_index",
    "tradeinfo_index",
    "seller_index",
    "corporation_index",
    "productshow_index",
    "vipinfo_index",
    "expo_index",
    "info_index",
    "help_index",
    "feedback_index",
    // business news
    "info_list",
    "info_detail",
    "info_hot",
    // product library
    "productshow_sort",
    "productshow_type",
    "productshow_type2",
    "productshow_detail",
    // buy offers
    "seller_sort",
    "seller_type",
    "seller_type2",
    "seller_detail",
    // sell offers
    "tradeinfo_sort",
    "tradeinfo_type",
    "tradeinfo_type2",
    "tradeinfo_detail",
    // special business opportunities
    "vipinfo_detail",
};

namespace {

constexpr std::string_view kSelect = "select ";
constexpr std::string_view kFromStore = " from Qv_pelk_Temp";

// The slots by name in any letter case, each with the statement that reads it as the slot list
// spells it; built once (a read of a template asks on every call).
class SlotTable {
 public:
  SlotTable() {
    for (size_t i = 0; i < std::size(kTemplateSlots); ++i) {
      by_name_.emplace(kTemplateSlots[i], i);
      reads_[i] = std::string(kSelect) + std::string(kTemplateSlots[i]) + std::string(kFromStore);
    }
  }
  // The slot of `column`, in any letter case; nullopt for none.
  std::optional<size_t> Find(std::string_view column) const {
    auto it = by_name_.find(column);
    if (it == by_name_.end()) return std::nullopt;
    return it->second;
  }
  const std::string& Read(size_t slot) const { return reads_[slot]; }

 private:
  std::unordered_map<std::string_view, size_t, vb::NoCaseHash, vb::NoCaseEqual> by_name_;
  std::array<std::string, std::size(kTemplateSlots)> reads_;
};

const SlotTable& Slots() {
  static const SlotTable table;
  return table;
}

// ReadTemplate's read with the statement `sql` (its column already checked), `slot` as there.
vb::Variant ReadWith(frame::PageObject& page, std::string_view sql, const frame::Field* slot) {
  std::shared_ptr<ado::Recordset> rs;
  if (slot) {
    rs = frame::OpenReadOnly(page, *slot, sql);
  } else {
    ado::ConnectionRef conn = frame::PageConnection(page);
    // The slot the engine keeps for the same statement under the same state of the database.
    if (conn)
      if (std::optional<vb::Variant> kept =
              conn->KeptFirstValue(sql, {}, ado::Connection::FirstValueRead::KeysetOpen))
        return vb::Variant(std::move(*kept).Text());
    rs = std::make_shared<ado::Recordset>();
    rs->Open(sql, conn, ado::adOpenKeyset, ado::adLockReadOnly);
  }
  vb::Variant v(rs->Get(0).Text());  // raises "no current record" without a row
  rs->Close();
  return v;
}

}  // namespace

bool IsTemplateSlot(std::string_view column) { return Slots().Find(column).has_value(); }

vb::Variant ReadTemplate(frame::PageObject& page, std::string_view column, const frame::Field* slot) {
  // Only a known column name ever reaches the statement text, spelled as the caller wrote it.
  const std::optional<size_t> known = Slots().Find(column);
  if (!known) throw vb::ScriptError(vb::err::kInvalidProcedureCall);
  if (column == kTemplateSlots[*known]) return ReadWith(page, Slots().Read(*known), slot);
  std::string sql;
  sql.reserve(kSelect.size() + column.size() + kFromStore.size());
  sql.append(kSelect).append(column).append(kFromStore);
  return ReadWith(page, sql, slot);
}

namespace detail {

std::string ReadSlotText(frame::PageObject& page, size_t slot) {
  return ReadWith(page, Slots().Read(slot), nullptr).Text();
}

// The slots of the columns `prefix`1 .. `prefix`N, in order.
template <size_t N>
std::array<size_t, N> NumberedSlots(std::string_view prefix) {
  std::array<size_t, N> out{};
  for (size_t i = 0; i < N; ++i) out[i] = *Slots().Find(std::string(prefix) + std::to_string(i + 1));
  return out;
}

size_t CustomBlockSlot(int n) {
  static const std::array<size_t, 20> slots = NumberedSlots<20>("custom");
  return slots.at(static_cast<size_t>(n - 1));
}

size_t StyleSheetSlot(int n) {
  static const std::array<size_t, 5> slots = NumberedSlots<5>("css");
  return slots.at(static_cast<size_t>(n - 1));
}

}  // namespace detail

std::string TemplateRowQuery(std::span<const std::string> columns, int blanks) {
  if (columns.empty() || blanks < 1) throw vb::ScriptError(vb::err::kInvalidProcedureCall);
  std::string sql = "select" + std::string(static_cast<size_t>(blanks), ' ');
  for (size_t i = 0; i < columns.size(); ++i) {
    if (!IsTemplateSlot(columns[i])) throw vb::ScriptError(vb::err::kInvalidProcedureCall);
    if (i > 0) sql += ",";
    sql += columns[i];
  }
  return sql + " from Qv_pelk_Temp where id=1";
}

std::shared_ptr<ado::Recordset> OpenTemplateRow(frame::PageObject& page, const frame::Field& sql_field,
                                                const frame::Field& rs_field, std::span<const std::string> columns,
                                                TemplateRowAccess access, int blanks) {
  page[sql_field] = vb::Variant(TemplateRowQuery(columns, blanks));
  auto conn = frame::PageConnection(page);
  auto rs = std::make_shared<ado::Recordset>();
  page[rs_field] = vb::Variant(vb::ObjectRef(rs));
  rs->Open(page[sql_field].Text(), conn, ado::adOpenKeyset,
           access == TemplateRowAccess::ReadOnly ? ado::adLockReadOnly : ado::adLockOptimistic);
  return rs;
}

}  // namespace qv::labels
