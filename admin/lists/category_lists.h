// What the back-office pages write from a category table (exhibition-information categories,
// news types, help categories): the option rows of a select that the host page holds, and the
// grid of one cell per category, three cells to a row, inside a table row the host page opened.
// A page says in data how it differs: its query and columns, how a name is escaped, its cell
// text and its row-break texts. Stateless; every function works on the calling thread's page
// object and PageContext, and the blocks run under the error convention of the calling page.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "frame/page_object.h"
#include "platform/ado/ado.h"

namespace qv::pages::lists {

// ---- Options ---------------------------------------------------------------------------------

// One option per row of a query, in the order the database returns the rows.
struct OptionList {
  std::string_view query;             // "select * from expoinfotype"
  std::string_view value_column;      // "id": the option's value, as stored
  std::string_view text_column;       // "type": the option's text
  std::string_view text_suffix = {};  // written after the name (" 类信息"); "" for none
};

// Executes the list's query on conn (a forward-only result held in the page field `into`) and
// writes for every row "<option value='" value "'>" name suffix "</option>" and CR LF; no option
// is marked selected. Closes the record set after the last row. An empty table writes nothing.
void WriteOptions(frame::PageObject& page, const frame::Field& into, const OptionList& list);
// WriteOptions as a block. `into` must be a namespace-scope handle.
frame::BlockFn OptionsBlock(const frame::Field& into, OptionList list);

// ---- Grid ------------------------------------------------------------------------------------

// The fixed texts of a grid.
struct GridLayout {
  std::string_view empty_message;  // written alone when the table has no row
  std::string_view after_cell;     // after every cell
  std::string_view row_break;      // after every third cell ("</tr><tr >")
  std::string_view after_break;    // after every cell, following the row break's place
};
// The text of one cell, from the current row.
using GridCell = std::function<std::string(ado::Recordset& row)>;

// Sets the page field `sql` to `statement` and opens it into the page field `rs` on conn
// (keyset, read-only). Both handles must be namespace-scope.
frame::BlockFn GridQueryBlock(const frame::Field& rs, const frame::Field& sql, std::string_view statement);

// Writes the grid of the record set in `rs`: the empty message when it is at its end from the
// start (the record set stays open); otherwise, with the page field `j` counting the cells from
// 1, per row the cell, after_cell, the row break when j is a multiple of 3, after_break; then
// closes the record set and sets `rs` to Nothing. A last row of one or two cells is not filled
// up, and after a multiple of three cells the grid ends with a freshly opened, empty row.
void WriteGrid(frame::PageObject& page, const frame::Field& rs, const frame::Field& j, const GridLayout& layout,
               const GridCell& cell);
// WriteGrid as a block. `rs` and `j` must be namespace-scope handles.
frame::BlockFn GridBlock(const frame::Field& rs, const frame::Field& j, GridLayout layout, GridCell cell);

// ---- The grids whose category editor is class_ok.asp (exhibition information, news types) --

// The grid texts: the add link of the empty table, ten blanks around the row breaks.
inline constexpr GridLayout kClassOkGrid{
    .empty_message =
        "<br><br><div align='center'>暂无类别请<a href=class_ok.asp?action=add_Qv_Class_1>添加</a></div><br><br>",
    .after_cell = "          ",
    .row_break = "</tr><tr >",
    .after_break = "\r\n          ",
};
// The cell: `cell_open` (the td and its icon), the name escaped, then the edit link and the
// delete link of class_ok.asp, each with the row's id from `id_column`.
GridCell ClassOkCell(std::string_view cell_open, std::string_view id_column, std::string_view name_column);

}  // namespace qv::pages::lists
