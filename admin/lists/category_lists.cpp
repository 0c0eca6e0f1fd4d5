// Option rows and the three-to-a-row grid of a category table. What must stay true here: the
// rows come in the order the database returns them (the queries order nothing), a name is
// written as member text is (labels::DisplayEscape: shown as typed, also when stored
// HTML-encoded), and the grid opens and closes no row but its breaks.
#include "admin/lists/category_lists.h"

#include <string>

#include "frame/fields.h"
#include "frame/page_values.h"
#include "labels/escape.h"
#include "platform/vb/functions.h"
#include "platform/web/web.h"

namespace qv::pages::lists {

using vb::Variant;

namespace {

void Write(std::string_view text) { frame::Response().Write(Variant(text)); }

}  // namespace

void WriteOptions(frame::PageObject& page, const frame::Field& into, const OptionList& list) {
  std::shared_ptr<ado::Recordset> rows = frame::PageConnection(page)->Execute(list.query);
  page[into] = Variant(vb::ObjectRef(rows));
  std::string option;  // one row's text, its buffer kept for the next
  while (!rows->Eof()) {
    const std::string value = (*rows)(list.value_column).Text();
    const std::string text = labels::DisplayEscape((*rows)(list.text_column).Text());
    option.assign("<option value='").append(value).append("'>").append(text).append(list.text_suffix);
    option.append("</option>\r\n");
    Write(option);
    rows->MoveNext();
  }
  rows->Close();
}

frame::BlockFn OptionsBlock(const frame::Field& into, OptionList list) {
  return [&into, list](frame::PageObject& page) { WriteOptions(page, into, list); };
}

frame::BlockFn GridQueryBlock(const frame::Field& rs, const frame::Field& sql, std::string_view statement) {
  return [&rs, &sql, statement](frame::PageObject& page) {
    page[sql] = Variant(statement);
    frame::OpenReadOnly(page, rs, statement);
  };
}

void WriteGrid(frame::PageObject& page, const frame::Field& rs, const frame::Field& j, const GridLayout& layout,
               const GridCell& cell) {
  auto rows = page[rs].As<ado::Recordset>();
  if (rows->Eof()) {
    Write(layout.empty_message);
    return;
  }
  page[j] = Variant(int32_t{1});
  while (!rows->Eof()) {
    Write(cell(*rows));
    Write(layout.after_cell);
    if (vb::CLng(page[j]) % 3 == 0) Write(layout.row_break);
    Write(layout.after_break);
    rows->MoveNext();
    page[j] = Variant(vb::CLng(page[j]) + 1);
  }
  rows->Close();
  page[rs] = Variant::Nothing();
}

frame::BlockFn GridBlock(const frame::Field& rs, const frame::Field& j, GridLayout layout, GridCell cell) {
  return
      [&rs, &j, layout, cell = std::move(cell)](frame::PageObject& page) { WriteGrid(page, rs, j, layout, cell); };
}

GridCell ClassOkCell(std::string_view cell_open, std::string_view id_column, std::string_view name_column) {
  return [cell_open, id_column, name_column](ado::Recordset& row) {
    const std::string id = row(id_column).Text();
    return std::string(cell_open) + labels::DisplayEscape(row(name_column).Text()) +
           " 〖<a href=class_ok.asp?action=edit_Qv_Class_1&id=" + id +
           "><font color=#ff0000>修改</font></a>│<a href='class_ok.asp?action=del_Qv_Class_1&id=" + id +
           "'><font color=#ff0000>删除</font></a>〗</td>\r\n";
  };
}

}  // namespace qv::pages::lists
