// Class62, "\admin\help\Admin_Class_Ok.asp": the action page of the help categories and their
// sub-categories. main writes the notice box and runs the action that "action" names exactly:
// the add and edit forms, and the add, rename and delete of a category (back to the grid
// sort.asp) or of a sub-category (back to the list type.asp?sortid=). An action that stores,
// renames or deletes runs on a POST only; any other request shows the page as without an action.
// A name found again on add is refused with an alert; a rename of a row that is gone says so;
// a category is deleted with its sub-categories in one transaction, its articles stay.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "admin/lists/category_lists.h"
#include "admin/lists/review_list.h"
#include "frame/admin_access.h"
#include "frame/fields.h"
#include "frame/helpers.h"
#include "frame/page_object.h"
#include "frame/page_values.h"
#include "frame/paging.h"
#include "frame/prologue.h"
#include "frame/save_failure.h"
#include "frame/writers.h"
#include "labels/escape.h"
#include "platform/ado/ado.h"
#include "platform/vb/functions.h"
#include "platform/web/web.h"

namespace qv::pages {
namespace {

using frame::PageObject;
using frame::Write;
using vb::Variant;
namespace f = frame::f;

const frame::Field body{"body"};

using frame::kCrLf;
// The text of a rename whose row is gone (the sub-category's without the full stop).
constexpr std::string_view kCategoryNotFound = "错误，数据库操作错误，没有找到此条信息。";
constexpr std::string_view kSubcategoryNotFound = "错误，数据库操作错误，没有找到此条信息";

// Writes each line followed by CR LF.
void Lines(std::initializer_list<std::string_view> lines) {
  for (std::string_view line : lines) {
    Write(line);
    Write(kCrLf);
  }
}

// The browser's check of a form's name field: an empty field is refused with `alert` and the
// cursor put back into it.
void WriteNameCheck(std::string_view field, std::string_view alert) {
  const std::string test = "if(document.FORM1." + std::string(field) + ".value.length<1)";
  const std::string message = "alert(\"" + std::string(alert) + "\");";
  const std::string focus = "document.FORM1." + std::string(field) + ".focus();";
  Lines({"<SCRIPT language=javascript>", "function FORM1_onsubmit()", "{", test, "{", message, focus,
         "return false;", "}", "}", "</SCRIPT>"});
}

// The form tag of the add and edit forms, posting to `target`.
std::string FormTag(std::string_view target) {
  return "    <FORM name=FORM1 onsubmit=\"return FORM1_onsubmit()\" action=" + std::string(target) +
         " method=post>";
}

[[noreturn]] void RedirectTo(const std::string& target) {
  frame::Response().Redirect(target);
  frame::RaiseAbort();
}

// The duplicate alert of an add; ends the response.
[[noreturn]] void RefuseDuplicate(std::string_view alert) {
  Write("<script language='javascript'>");
  Write(alert);
  Write("javascript:history.back(-1)</SCRIPT>");
  frame::Response().End();
  frame::RaiseAbort();
}

// Runs a write; one the database refuses stores nothing and is told in an alert that steps back
// to the form (frame::StoreOrTell), and the action's ErrorLog line records it.
void Store(const std::function<void()>& write) { frame::StoreOrTell(write, frame::kToldByAlert); }

// A posted form field as text ("" when it was not posted).
std::string Posted(std::string_view key) { return frame::PostedValue(key).Text(); }

// A new record set in rs, opened on `sql`.
std::shared_ptr<ado::Recordset> OpenIntoRs(PageObject& page, std::string_view sql, int32_t cursor, int32_t lock,
                                           const ado::Params& params) {
  auto rows = std::make_shared<ado::Recordset>();
  page[f::rs] = Variant(vb::ObjectRef(rows));
  rows->Open(sql, frame::PageConnection(page), cursor, lock, params);
  return rows;
}

// The rename's not-found answer: kept in body and written into the page; no redirect.
void RenameNotFound(PageObject& page, std::string_view text) {
  const std::string message = "<br>" + std::string(text);
  frame::Append(page[body], message);
  Write(message);
}

// ---- Categories --------------------------------------------------------------------------

void AddHelpSort(PageObject&) {
  Write(kCrLf);
  Lines({"<TABLE width=100% border=\"0\" align=\"center\" cellPadding=3 cellSpacing=1 class=\"tableBorder\">",
         FormTag("admin_class_ok.asp?action=add_help_sort_ok"), "<TR> ",
         "      <Th colSpan=2 height=\"25\" class=\"tableHeaderText\">添加帮助一级类别</Th> ", "    </TR>", "<TR>",
         "<TD width=40% height=25 class=\"forumRowHighlight\" align=center><b>帮助一级类别名称</b></TD>",
         "<TD width=60% height=25 class=\"forumRowHighlight\"><INPUT maxLength=16 size=40 name=class_name></TD>",
         "</TR>", "<TR>", "<TD colSpan=2 height=\"27\" align=center class=\"forumRowHighlight\">",
         "<INPUT type=submit value='确 定 添 加' name=Submit2>", "</TD>", "</TR>", "</FORM>", "</TABLE>"});
  WriteNameCheck("class_name", "您必须输入大类名称!");
}

// Any stored category of the posted name refuses the add; the name is stored as posted.
void AddHelpSortOk(PageObject& page) {
  const Variant name(Posted("class_name"));
  auto same =
      OpenIntoRs(page, "select * from help_sort where [sort]=?", ado::adOpenKeyset, ado::adLockReadOnly, {name});
  if (!same->Eof()) RefuseDuplicate("alert('此类别已经存在，请选用其它名称！');");
  auto all = OpenIntoRs(page, "select * from help_sort", ado::adOpenStatic, ado::adLockOptimistic, {});
  Store([&] {
    all->AddNew();
    all->Set("sort", name);
    all->Update();
  });
  RedirectTo("sort.asp");
}

void EditHelpSort(PageObject& page) {
  const int32_t id = frame::RequireWholeId(frame::Request()("id"));
  auto row = OpenIntoRs(page, "select * from help_sort where sortid=?", ado::adOpenKeyset, ado::adLockReadOnly,
                        {Variant(id)});
  Write(kCrLf);
  Lines(
      {"<table width=\"100%\" border=\"0\" align=\"center\" cellpadding=\"3\" cellspacing=\"1\" class=\"tableBorder\">",
       FormTag("Admin_Class_Ok.asp?action=savedit_1"),
       "<input type=hidden name=id value=\"" + std::to_string(id) + "\">", "<TR> ",
       "<Th colSpan=2 height=\"25\" class=\"tableHeaderText\">帮助一级类别修改</Th> ", "    </TR>", "<TR>",
       "<TD width=40% height=25 class=\"forumRowHighlight\" align=center><b>帮助一级类别名称</b></TD>",
       "<td width=\"60%\" class=\"forumRowHighlight\"> "});
  Write("<input type=\"text\" name=\"help_sort_name\" size='25' value=");
  // An edit field shows the stored text whole, so a save without changes stores it again.
  Lines({"\"" + frame::Server().HTMLEncode((*row)("sort").Text()) + "\">", "</td>", "</tr>", "<tr> ",
         "<td height=\"30\" colspan=\"2\" class=\"forumRowHighlight\" align=\"center\"> ",
         "<input type=\"submit\" name=\"Submit\" value=\"确 定 修 改\">", "</td>", "</tr>", "</form>",
         "</table>"});
  WriteNameCheck("help_sort_name", "您必须输入大类名称!");
  row->Close();
  page[f::rs] = Variant::Nothing();
}

void SaveEdit1(PageObject& page) {
  const int32_t id = frame::RequireWholeId(frame::PostedValue("id"));
  auto row = OpenIntoRs(page, "select * from help_sort where sortid=?", ado::adOpenKeyset, ado::adLockOptimistic,
                        {Variant(id)});
  if (row->Bof() && row->Eof()) return RenameNotFound(page, kCategoryNotFound);
  Store([&] {
    row->Set("sort", Variant(vb::Trim(Posted("help_sort_name"))));
    row->Update();
  });
  RedirectTo("sort.asp");
}

// The category and its sub-categories go together or not at all; its articles stay.
void DelHelpSort(PageObject& page) {
  const Variant id(frame::RequireWholeId(frame::PostedValue("id")));
  const ado::ConnectionRef conn = frame::PageConnection(page);
  Store([&] {
    ado::Transaction both(*conn);
    conn->Execute("delete from help_sort where sortid=?", {id});
    conn->Execute("delete from help_type where sortid=?", {id});
    both.Commit();
  });
  RedirectTo("sort.asp");
}

// ---- Sub-categories ----------------------------------------------------------------------

// "type.asp?sortid=" and the request's sortid as it came.
std::string BackToList() { return "type.asp?sortid=" + lists::Encoded(frame::Request()("sortid").Text()); }

constexpr lists::OptionList kCategoryOptions{
    .query = "select * from help_sort", .value_column = "sortid", .text_column = "sort"};

void AddHelpType(PageObject& page) {
  const int32_t parent = frame::RequireWholeId(frame::Request()("sortid"));
  Write(kCrLf);
  Lines({"<TABLE width=100% border=\"0\" align=\"center\" cellPadding=3 cellSpacing=1 class=\"tableBorder\">",
         FormTag("admin_class_ok.asp?action=add_help_type_ok"), "<TR> ",
         "      <Th colSpan=2 height=\"25\" class=\"tableHeaderText\">添加帮助二级类别</Th> ", "    </TR>", "<TR>",
         "<TD width=40% height=25 class=\"forumRowHighlight\" align=center><b>所属帮助一级分类</b></TD>",
         "<TD width=60% height=25 class=\"forumRowHighlight\"><select name=\"help_sort_id\"> "});
  {
    // The current category first and selected; a category that is gone ends the form here.
    auto current =
        frame::PageConnection(page)->Execute("select * from help_sort where sortid=?", {Variant(parent)});
    Write("<OPTION value='" + (*current)("sortid").Text() + "' selected>" +
          labels::DisplayEscape((*current)("sort").Text()) + "</OPTION>");
    Write(" ");
    Write(kCrLf);
  }
  lists::WriteOptions(page, f::rs, kCategoryOptions);
  Write(kCrLf);
  Lines({"</select></TD>", "</TR>", "<TR>",
         "<TD width=40% height=25 class=\"forumRowHighlight\" align=center><b>帮助二级分类名称</b></TD>",
         "<TD width=60% height=25 class=\"forumRowHighlight\"><input type=\"text\" name=\"help_type_name\" "
         "size=\"40\"></TD>",
         "</TR>", "<TR>",
         "<TD colSpan=2 height=\"27\" align=\"center\" class=\"forumRowHighlight\"> <INPUT type=submit size=3 "
         "value='确 定 添 加' name=Submit2></TD>",
         "</TR>", "</form>", "</TABLE> 　"});
  WriteNameCheck("help_type_name", "您必须输入二级分类名称!");
}

// A name is stored in one of two forms (an add's Replace_Text form, a rename's trimmed form):
// a sub-category of the chosen category under either refuses the add.
void AddHelpTypeOk(PageObject& page) {
  const int32_t parent = frame::RequireWholeId(frame::PostedValue("help_sort_id"));
  Variant name = frame::Request().Form().Item("help_type_name");
  const Variant trimmed(vb::Trim(name.Text()));
  const Variant cleaned = frame::Replace_Text(page, name);
  auto same = OpenIntoRs(page, "select * from help_type where (typename=? or typename=?) and sortid=?",
                         ado::adOpenKeyset, ado::adLockReadOnly, {cleaned, trimmed, Variant(parent)});
  if (!same->Eof()) RefuseDuplicate("alert('此二级分类已经存在，请选用其它名称!');");
  auto all = OpenIntoRs(page, "select * from help_type", ado::adOpenStatic, ado::adLockOptimistic, {});
  Store([&] {
    all->AddNew();
    all->Set("typename", cleaned);
    all->Set("sortid", Variant(parent));
    all->Update();
  });
  RedirectTo("type.asp?sortid=" + std::to_string(parent));
}

void EditHelpType(PageObject& page) {
  const int32_t id = frame::RequireWholeId(frame::Request()("id"));
  const std::string back_sortid = frame::Request()("sortid").Text();
  auto row = OpenIntoRs(page, "select * from help_type where typeid=?", ado::adOpenKeyset, ado::adLockReadOnly,
                        {Variant(id)});
  auto parent = std::make_shared<ado::Recordset>();
  parent->Open("select * from help_sort where sortid=?", frame::PageConnection(page), ado::adOpenKeyset,
               ado::adLockReadOnly, {(*row)("sortid")});
  Write(kCrLf);
  Lines(
      {"<table width=\"100%\" border=\"0\" align=\"center\" cellpadding=\"3\" cellspacing=\"1\" class=\"tableBorder\">",
       FormTag("Admin_Class_Ok.asp?action=savedit_2"),
       "<input type=hidden name=id value=" + std::to_string(id) + ">",
       "<input type=hidden name=sortid value=\"" + frame::Server().HTMLEncode(back_sortid) + "\">", "<TR> ",
       "      <Th colSpan=2 height=\"25\" class=\"tableHeaderText\">帮助二级类别修改</Th> ", "    </TR>", "<tr> ",
       "<td width=\"40%\" class=\"forumRowHighlight\" align=center><b>所属一级分类</b></td>",
       "<td width=\"60%\" class=\"forumRowHighlight\"><select name=\"forum_setting\" id=\"forum_setting\" "
       "disabled=true>"});
  Write("   <option value=\"0\">");
  Lines(
      {labels::DisplayEscape((*parent)("sort").Text()) + " ", "   </select></td>", "</tr>", "<tr> ",
       "<td width=\"40%\" class=\"forumRowHighlight\" align=center><b>二级分类名称</b></td>",
       "<td width=\"60%\"> ",
       "<input type=\"text\" name=\"help_type_name\" size='40' value=\"" +
           frame::Server().HTMLEncode((*row)("typename").Text()) + "\">",
       "</td>", "</tr>", "<tr> ", "<td height=\"30\" colspan=\"2\" class=\"forumRowHighlight\" align=\"center\">",
       "<input type=\"submit\" name=\"Submit\" value=\"确 定 修 改\">", "</td>", "</tr>", "</form>", "</table>"});
  WriteNameCheck("help_type_name", "您必须输入二级分类名称!");
  parent->Close();
  row->Close();
  page[f::rs] = Variant::Nothing();
}

void SaveEdit2(PageObject& page) {
  const int32_t id = frame::RequireWholeId(frame::PostedValue("id"));
  auto row = OpenIntoRs(page, "select * from help_type where typeid=?", ado::adOpenKeyset, ado::adLockOptimistic,
                        {Variant(id)});
  if (row->Bof() && row->Eof()) return RenameNotFound(page, kSubcategoryNotFound);
  Store([&] {
    row->Set("typename", Variant(vb::Trim(Posted("help_type_name"))));
    row->Update();
  });
  RedirectTo(BackToList());
}

void DelHelpType(PageObject& page) {
  const int32_t id = frame::RequireWholeId(frame::PostedValue("id"));
  Store([&] { frame::PageConnection(page)->Execute("delete from help_type where typeid=?", {Variant(id)}); });
  RedirectTo(BackToList());
}

// ---- main --------------------------------------------------------------------------------

// One action of the dispatch: its exact name, its method, and whether it changes data (then it
// runs on a POST only).
struct Action {
  std::string_view name;
  void (*run)(PageObject&);
  bool changes;
};
constexpr Action kActions[] = {
    {"add_help_sort", AddHelpSort, false},   {"add_help_sort_ok", AddHelpSortOk, true},
    {"add_help_type", AddHelpType, false},   {"add_help_type_ok", AddHelpTypeOk, true},
    {"edit_help_sort", EditHelpSort, false}, {"edit_help_type", EditHelpType, false},
    {"savedit_1", SaveEdit1, true},          {"savedit_2", SaveEdit2, true},
    {"del_help_sort", DelHelpSort, true},    {"del_help_type", DelHelpType, true},
};

void Main(PageObject& page) {
  Write(kCrLf);
  Lines(
      {"<table width=\"98%\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\"  align=center class=\"tableBorder\"> ",
       "  <tr> ", "     <th height=25 colspan=\"2\" class=\"tableHeaderText\">帮助信息类别管理 </th> ", "  </tr> ",
       "  <tr> ", "     <td colspan=\"2\" class=\"forumRowHighlight\"><p><B>注意</B>：<BR> ",
       "         <font color=\"blue\">①类别直接与之前发布的信息相关联，删除类别可能会影响到之前发布的信息。<br>",
       "       ②点击类别名称进入相应下级分类，点击相应的分类操作属性进行相应操作。</font><br>",
       "            <font color=\"red\">③如：要添加二级分类——>先点击大类进入二级类——>添加二级类别</font>",
       "[<a href=\"sort.asp\">返回大类</a>]    </td> ", "  </tr> ", "</table>", "<br>"});
  const std::string action = frame::Request()("action").Text();
  for (const Action& a : kActions) {
    if (a.name != action) continue;
    if (!a.changes || frame::RequestIsPost()) {
      frame::HelperArgs none;
      page.CallHelper(a.name, none);
    }
    break;
  }
  Write(kCrLf);
}

// Velmarto6: main, then the record set and the connection are closed.
void RunMain(PageObject& page) {
  frame::HelperArgs none;
  page.CallHelper("main", none);
  if (auto rows = page[f::rs].TryAs<ado::Recordset>()) {
    if (rows->State() == ado::adStateOpen) rows->Close();
  }
  page[f::rs] = Variant::Nothing();
  frame::PageConnection(page)->Close();
  page[f::conn] = Variant::Nothing();
}

frame::Helper Method(std::string name, void (*run)(PageObject&)) {
  return {std::move(name), {}, [run](PageObject& page, frame::HelperArgs&, Variant&) { run(page); }};
}

const frame::PageClass kClass62{{
    .class_name = "Class62",
    .page_path = "\\admin\\help\\Admin_Class_Ok.asp",
    .fields = frame::Fields(frame::kPrologueFields, frame::kCounterFields, f::rs, body),
    .blocks = {{1, frame::AdminAccessCheckFor("Class62")},  // guard, login and code 92
               {2, frame::PagePrologue},
               {3, frame::EmptyBlock},
               {4, frame::PagePrologue},
               {6, RunMain},
               {8, frame::SiteFooter}},
    .helpers = {Method("main", Main), Method("add_help_sort", AddHelpSort),
                Method("add_help_sort_ok", AddHelpSortOk), Method("edit_help_sort", EditHelpSort),
                Method("savedit_1", SaveEdit1), Method("del_help_sort", DelHelpSort),
                Method("add_help_type", AddHelpType), Method("add_help_type_ok", AddHelpTypeOk),
                Method("edit_help_type", EditHelpType), Method("savedit_2", SaveEdit2),
                Method("del_help_type", DelHelpType), frame::helpers::kReplaceText, frame::helpers::kFormatDate},
}};
QV_PAGE_CLASS(kClass62);

}  // namespace
}  // namespace qv::pages
