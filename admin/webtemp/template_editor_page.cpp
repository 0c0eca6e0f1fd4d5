// The template editor engine: the editor block (dispatch on "action", the view, the save, the
// result table), the standard pieces of an editor's form, and the page class made from an
// editor's data. What must stay true: no request value names a column or enters a statement
// (the form is read by the editor's own slot names only); the view reads every slot before it
// writes, the save stores before it writes; a save runs only for a POST that carries at least
// one of the editor's slot fields and assigns only the slots it carries; every stored text is
// HTML-encoded where it enters the form, so showing the form and posting it back stores the
// same texts.
#include "admin/webtemp/template_editor_page.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "frame/admin_access.h"
#include "frame/fields.h"
#include "frame/helpers.h"
#include "frame/page_values.h"
#include "frame/prologue.h"
#include "frame/save_failure.h"
#include "frame/writers.h"
#include "labels/template_store.h"
#include "platform/ado/ado.h"
#include "platform/web/codec.h"
#include "platform/web/web.h"

namespace qv::pages::webtemp {

namespace {

using frame::PageObject;
using vb::Variant;
namespace f = frame::f;

using frame::f::sql;

// The two links of a resize cell, with the column in both admin_Size calls.
std::string ResizeLinks(std::string_view column) {
  const std::string c(column);
  return "<a href=\"javascript:admin_Size(-5,'" + c +
         "')\"><img src=\"../images/minus.gif\" width=\"20\" height=\"20\" border='0' unselectable=\"on\"></a> "
         "<a href=\"javascript:admin_Size(5,'" +
         c + "')\"><img src=\"../images/plus.gif\" width=\"20\" height=\"20\" border='0' unselectable=\"on\"></a>";
}

// An editor ready to run: its data and the handles of its slot fields, in select order.
struct Editor {
  TemplateEditor data;
  std::vector<frame::Field> slot_fields;
  bool links_packages = false;  // some piece is a package address
};

// The text of a piece of the form.
void AppendPiece(std::string& out, const Piece& p, PageObject& page, const std::string& package_site) {
  switch (p.kind) {
    case Piece::Kind::Literal: out += p.text; break;
    case Piece::Kind::Area: {
      // A browser drops one line break right after a textarea's opening tag; a text that begins
      // with one gets a line break of its own there, so it comes back whole.
      const std::string text = page.field(p.text).Text();
      if (!text.empty() && (text[0] == '\r' || text[0] == '\n')) out += "\r\n";
      out += web::HtmlEncode(text);
      break;
    }
    case Piece::Kind::Box: out += web::HtmlEncode(page.field(p.text).Text()); break;
    case Piece::Kind::Package: out += web::HtmlEncode(package_site + "/soft/mb/" + p.text); break;
  }
  if (p.line_break) out += "\r\n";
}

void AppendPieces(std::string& out, const Pieces& pieces, PageObject& page, const std::string& package_site) {
  for (const Piece& p : pieces) AppendPiece(out, p, page, package_site);
}

// The form with the stored texts of the editor's columns.
void View(const Editor& e, PageObject& page) {
  auto rs = labels::OpenTemplateRow(page, sql, f::rs, e.data.slots, labels::TemplateRowAccess::ReadOnly,
                                    e.data.view_select_blanks);
  // Every slot is read before the first piece is written: a missing row writes nothing.
  for (size_t i = 0; i < e.slot_fields.size(); ++i) page[e.slot_fields[i]] = rs->Get(e.data.slots[i]);

  const std::string package_site = e.links_packages ? frame::Application()(kPackageSiteKey).Text() : "";
  std::string out;
  AppendPieces(out, e.data.head, page, package_site);
  for (const Pieces& row : e.data.rows) AppendPieces(out, row, page, package_site);
  AppendPieces(out, e.data.foot, page, package_site);
  frame::Write(out);

  rs->Close();
  page[f::rs] = Variant::Nothing();
}

// The result table: header, message and the link back, with no line breaks.
std::string ResultTable(const Editor& e, std::string_view message, std::string_view back_link) {
  return "<br><table cellpadding=2 cellspacing=1 border=0 width=400 class=tableBorder align=center>"
         "<TR>"
         "<TH class=tableHeaderText colSpan=2 height=25>" +
         e.data.result_header +
         "</TH>"
         "<TR><tr><td height=85 valign=top class=forumRow><div align=center><br><br>" +
         std::string(message) +
         "</div></td></tr>"
         "<tr align=center><td height=30 class=forumRowHighlight><a href='" +
         std::string(back_link) +
         "'>&lt;&lt; 返回上一页</a></td>"
         "</tr>"
         "</table>"
         "<br><br>";
}

// Stores the posted slots into row 1 and confirms. Only a POST that carries at least one of the
// editor's slot fields is a save; a slot the post lacks keeps its stored text (a truncated post
// must not wipe templates), and its field takes that text.
void Save(const Editor& e, PageObject& page) {
  if (!frame::RequestIsPost()) return;
  const web::Collection& form = frame::Request().Form();
  std::vector<bool> posted(e.data.slots.size());
  bool any = false;
  for (size_t i = 0; i < posted.size(); ++i) {
    posted[i] = form.Has(e.data.slots[i]);
    any = any || posted[i];
  }
  if (!any) return;

  for (size_t i = 0; i < posted.size(); ++i) {
    if (posted[i]) page[e.slot_fields[i]] = Variant(form.ItemText(e.data.slots[i]));
  }
  auto rs = labels::OpenTemplateRow(page, sql, f::rs, e.data.slots, labels::TemplateRowAccess::Optimistic);
  for (size_t i = 0; i < posted.size(); ++i) {
    if (posted[i]) {
      rs->Set(e.data.slots[i], page[e.slot_fields[i]]);
    } else {
      page[e.slot_fields[i]] = rs->Get(e.data.slots[i]);
    }
  }
  // A refused update is told in the result table, whose link steps back to the form with what
  // was typed.
  const std::string failed = ResultTable(e, frame::kSaveFailedText, "javascript:history.back()");
  frame::StoreOrTell([&] { rs->Update(); }, {failed, false});
  rs->Close();
  page[f::rs] = Variant::Nothing();
  frame::PageConnection(page)->Close();
  page[f::conn] = Variant::Nothing();

  frame::Write(ResultTable(e, e.data.result_message, e.data.back_link));
}

// The editor block: the form for an empty action, the save for "saveedit" (compared exactly),
// nothing for any other value.
void EditorBlock(const Editor& e, PageObject& page) {
  const std::string action = frame::Request()("action").Text();
  if (action.empty()) View(e, page);
  if (action == "saveedit") Save(e, page);
}

// Start-up checks of an editor's data.
void Check(const Editor& e) {
  const TemplateEditor& d = e.data;
  auto fail = [&](const std::string& what) { throw std::logic_error(d.class_name + ": " + what); };
  if (d.slots.empty()) fail("no slots");
  if (d.result_message.empty() || d.back_link.empty()) fail("no result texts");
  std::vector<int> edit_fields(d.slots.size());
  auto slot_index = [&](const std::string& column) {
    for (size_t i = 0; i < d.slots.size(); ++i) {
      if (web::EqualsIgnoreCase(d.slots[i], column)) return static_cast<int>(i);
    }
    return -1;
  };
  for (size_t i = 0; i < d.slots.size(); ++i) {
    if (!labels::IsTemplateSlot(d.slots[i])) fail(d.slots[i] + " is no template column");
    if (slot_index(d.slots[i]) != static_cast<int>(i)) fail(d.slots[i] + " is listed twice");
  }
  auto count = [&](const Pieces& pieces) {
    for (const Piece& p : pieces) {
      if (p.kind != Piece::Kind::Area && p.kind != Piece::Kind::Box) continue;
      const int i = slot_index(p.text);
      if (i < 0) fail("an edit field of " + p.text + ", which is no slot");
      ++edit_fields[static_cast<size_t>(i)];
    }
  };
  count(d.head);
  for (const Pieces& row : d.rows) count(row);
  count(d.foot);
  for (size_t i = 0; i < d.slots.size(); ++i) {
    if (edit_fields[i] != 1) fail(d.slots[i] + " has " + std::to_string(edit_fields[i]) + " edit fields");
  }
}

bool LinksPackages(const TemplateEditor& d) {
  auto has = [](const Pieces& pieces) {
    for (const Piece& p : pieces) {
      if (p.kind == Piece::Kind::Package) return true;
    }
    return false;
  };
  if (has(d.head) || has(d.foot)) return true;
  for (const Pieces& row : d.rows) {
    if (has(row)) return true;
  }
  return false;
}

}  // namespace

// ---- Pieces ----------------------------------------------------------------------------------

Piece Line(std::string text) { return {Piece::Kind::Literal, std::move(text), true}; }
Piece Text(std::string text) { return {Piece::Kind::Literal, std::move(text), false}; }
Piece AreaText(std::string column) { return {Piece::Kind::Area, std::move(column), false}; }
Piece BoxText(std::string column) { return {Piece::Kind::Box, std::move(column), false}; }
Piece PackageAddress(std::string file) { return {Piece::Kind::Package, std::move(file), false}; }

Pieces Lines(std::initializer_list<std::string_view> lines) {
  Pieces out;
  for (std::string_view l : lines) out.push_back(Line(std::string(l)));
  return out;
}

Pieces Join(std::initializer_list<Pieces> parts) {
  Pieces out;
  for (const Pieces& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Pieces FormHead(std::string_view title, const FrameStyle& style) {
  const std::string end(style.end);
  Pieces out = {
      Line(std::string(style.lead)),
      Line("<form name=\"Form\" action=\"?action=saveedit\" method=post>" + end),
      Line("  <table border=\"0\" cellspacing=\"1\" cellpadding=\"3\" align=center class=\"tableBorder\">" + end),
      Line("    <tr>" + end),
      Line("      <th class=\"tableHeaderText\" colspan=3 height=25>" + std::string(title) + "</th>" + end),
  };
  if (style.closes_header_row) out.push_back(Line("    </tr>" + end));
  return out;
}

Pieces FormFoot(const FrameStyle& style) {
  const std::string end(style.end);
  return {
      Line("    <tr>" + end),
      Line(
          "      <td height=\"25\" colspan=\"3\" align=\"center\" class=\"forumRowHighlight\"><input type=\"submit\" "
          "name=\"B1\" value=\"确定修改设置\"></td>" +
          end),
      Line("    </tr>" + end),
      Line("  </table> "),
      Line(std::string(style.form_close)),
  };
}

Pieces PackageLine(std::string_view lead, std::string_view file, std::string_view tail) {
  return {Text(std::string(lead) + "<a href=\""), PackageAddress(std::string(file)),
          Line("\" target=\"_blank\">&lt;获取官方数据&gt;</a>" + std::string(tail))};
}

Pieces EditCell(std::string_view column, bool wide, std::string_view end) {
  const std::string c(column);
  return {Text(std::string("      <td class=\"forumRowHighlight\"") + (wide ? " width=64%" : "") +
               " height=25 align=left><textarea name=\"" + c + "\" id=\"" + c + "\" cols=\"100\" rows=\"5\">"),
          AreaText(c), Line(std::string(end))};
}

std::string ResizeCell(std::string_view column, bool wide, std::string_view tail) {
  return std::string(wide ? "      <td width=\"3%\" class=\"forumRowHighlight\">"
                          : "      <td class=\"forumRowHighlight\">") +
         ResizeLinks(column) + std::string(tail);
}

Pieces Row(const StandardRow& row) {
  Pieces out;
  if (!row.open.empty()) out.push_back(Line(row.open));
  out.push_back(
      Line("      <td class=\"forumRowHighlight\" width=33% height=40 align=left><p>" + row.label + "</p>"));
  if (row.package.empty()) {
    out.push_back(Line("        <p><br>"));
  } else {
    Pieces package = PackageLine("        <p>", row.package, "<br>");
    out.insert(out.end(), package.begin(), package.end());
  }
  out.push_back(Line("        </p></td> "));
  Pieces edit = EditCell(row.column, true);
  out.insert(out.end(), edit.begin(), edit.end());
  out.push_back(Line(ResizeCell(row.column, row.wide_resize)));
  if (!row.close.empty()) out.push_back(Line(row.close));
  return out;
}

// ---- The page class --------------------------------------------------------------------------

frame::PageClassSpec TemplateEditorPage(TemplateEditor data) {
  auto e = std::make_shared<Editor>();
  e->data = std::move(data);
  for (const std::string& s : e->data.slots) e->slot_fields.emplace_back(s);
  e->links_packages = LinksPackages(e->data);
  Check(*e);

  std::vector<std::string> fields = frame::Fields(frame::kPrologueFields, "sql", "rs");
  fields.insert(fields.end(), e->data.slots.begin(), e->data.slots.end());
  for (std::string_view c : frame::kCounterFieldNames) fields.emplace_back(c);

  frame::BlockFn editor = [e](PageObject& page) { EditorBlock(*e, page); };
  frame::BlockFn check = frame::AdminAccessCheckFor(e->data.class_name);
  std::vector<frame::Block> blocks = {
      {1, frame::GuardedPagePrologue}, {2, frame::EmptyBlock}, {3, frame::PagePrologue}};
  if (e->data.blocks == BlockMap::Standard) {
    blocks.insert(blocks.end(), {{5, check}, {6, editor}, {8, frame::SiteFooter}});
  } else {
    blocks.insert(blocks.end(), {{5, frame::EmptyBlock}, {6, check}, {7, editor}, {9, frame::SiteFooter}});
  }
  return {
      .class_name = e->data.class_name,
      .page_path = e->data.page_path,
      .fields = std::move(fields),
      .blocks = std::move(blocks),
      .helpers = {frame::helpers::kFormatDate},
  };
}

}  // namespace qv::pages::webtemp
