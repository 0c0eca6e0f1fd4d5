// The template editor page: the one page class behind every editor under \admin\webtemp\. An
// editor shows a fixed group of template-store columns of row 1 as a form of edit fields and,
// when that form is posted back, stores the posted texts and confirms with a result table.
// An editor is data (TemplateEditor): its slots, its form as lists of pieces, its result texts;
// TemplateEditorPage turns it into a page class. The pieces are built once at start-up; the
// page objects made from them belong to their request's thread.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "frame/helpers.h"  // the page classes made at start-up copy its FormatDate
#include "frame/page_object.h"

namespace qv::pages::webtemp {

// ---- The pieces of a form ----------------------------------------------------------------------

// One piece of an editor's form, written in order; a piece followed by a line break gets CR LF.
struct Piece {
  enum class Kind {
    Literal,  // `text` as it stands
    Area,     // the stored text of column `text` inside a textarea, HTML-encoded
    Box,      // the stored text of column `text` inside a text box's value="...", HTML-encoded
    Package,  // the address of package file `text` on the template-package site, HTML-encoded
  };
  Kind kind = Kind::Literal;
  std::string text;
  bool line_break = false;
};
using Pieces = std::vector<Piece>;

// A literal followed by CR LF, and one without.
Piece Line(std::string text);
Piece Text(std::string text);
// The stored text of `column` as a textarea's content, and as a text box's value.
Piece AreaText(std::string column);
Piece BoxText(std::string column);
// The address of `file` under "/soft/mb/" of the template-package site (no line break).
Piece PackageAddress(std::string file);
// Literal lines, each followed by CR LF.
Pieces Lines(std::initializer_list<std::string_view> lines);
// The pieces of `parts` one after the other.
Pieces Join(std::initializer_list<Pieces> parts);

// ---- Standard parts of the form ---------------------------------------------------------------

// How an editor's form frame ends its lines.
struct FrameStyle {
  std::string_view lead = "  ";  // the line before the form
  std::string_view end = " ";    // what follows each frame tag
  std::string_view form_close = "</form>  ";
  bool closes_header_row = true;  // false: the first slot row's line closes it
};
// The head of the form: the lead line, the form and table tags and the title row.
Pieces FormHead(std::string_view title, const FrameStyle& style = {});
// The foot: the row of the submit button "确定修改设置", the ends of table and form.
Pieces FormFoot(const FrameStyle& style = {});

// The package line: `lead`, the link to package `file` with the text "&lt;获取官方数据&gt;"
// opened in a new window, then `tail`, and CR LF.
Pieces PackageLine(std::string_view lead, std::string_view file, std::string_view tail);
// The edit cell of `column`: its textarea (cols 100, rows 5) holding the stored text, "width=64%"
// when `wide`, and `end` after the textarea's closing tag, then CR LF.
Pieces EditCell(std::string_view column, bool wide, std::string_view end = "</textarea></td> ");
// The resize cell of `column` as one text: its two admin_Size links (-5 and 5) between the cell's
// opening (width="3%" when `wide`) and `tail`.
std::string ResizeCell(std::string_view column, bool wide, std::string_view tail = "        </td> ");

// The standard slot row: label cell with the label and a package line (or an empty paragraph),
// edit cell, resize cell. `open` and `close` are the row's first and last lines; an empty one is
// not written (a joined "    </tr><tr> " line closes one row and opens the next).
struct StandardRow {
  std::string column;
  std::string label;
  std::string package = {};  // package file under /soft/mb/; empty: no package link
  std::string open = "\t<tr> ";
  bool wide_resize = false;  // width="3%" on the resize cell
  std::string close = "    </tr> ";
};
Pieces Row(const StandardRow& row);

// ---- The editor --------------------------------------------------------------------------------

// Where the editor's blocks stand: 1 guarded prologue, 2 empty, 3 prologue, 5 access check,
// 6 editor, 8 footer; or, with one more empty block as 5, the check at 6, the editor at 7 and
// the footer at 9.
enum class BlockMap { Standard, SecondEmptyBlock };

// Everything that tells one editor from another.
struct TemplateEditor {
  std::string class_name;  // "Class244"
  std::string page_path;   // "\admin\webtemp\tarvoni_css.asp"
  BlockMap blocks = BlockMap::Standard;
  std::vector<std::string> slots;  // select order: the statement, fields, reads and stores
  int view_select_blanks = 1;      // blanks after "select" in the view's statement
  Pieces head;                     // the form, its rows in form order, its foot
  std::vector<Pieces> rows;
  Pieces foot;
  std::string result_header = "保存网站模板信息";
  std::string result_message;
  std::string back_link;  // the result table's link, relative to the editor
};

// The page class of an editor: the prologue fields, `sql`, `rs`, one field per slot in select
// order, the counter fields; the blocks of its map; FormatDate. Throws std::logic_error at
// start-up when the data is unsound (a slot that is no template column, a slot without exactly
// one edit field, an edit field of a column that is no slot).
frame::PageClassSpec TemplateEditorPage(TemplateEditor editor);

// The application value that holds the template-package site's address.
inline constexpr std::string_view kPackageSiteKey = "TemplatePackageSite";

}  // namespace qv::pages::webtemp
