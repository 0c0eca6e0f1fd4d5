// Class213, "\admin\Sort\Sortorder.asp": the display order of the top-level trade categories.
// It lists the categories in display order, each with its links and two small forms that move it
// up or down by a chosen number of places; a posted move renumbers the categories it passes and
// sends the browser back to the list.
//
// What must stay true here: no two categories share a display order. A move therefore takes the
// moved category's order from the table (never from the form, which may be out of date), passes
// only categories that exist on its side, and runs as one transaction that concurrent moves wait
// for; a failed statement undoes the whole move. A move changes data on a POST only.
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "frame/admin_access.h"
#include "frame/fields.h"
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

const frame::Field action{"action"};
const frame::Field rssort{"rssort"};
using frame::f::sql;
const frame::Field iCount{"iCount"};
const frame::Field j{"j"};
const frame::Field i{"i"};
const frame::Field p{"p"};

constexpr std::string_view kListQuery = "select * from Qv_Class_1 order by sortorder";
constexpr std::string_view kListAgain = "sortorder.asp?Action=sortorder";

// ---- Moves -----------------------------------------------------------------------------------

enum class Direction { Up, Down };

std::string Trimmed(const Variant& value) { return vb::Trim(value.Text()); }

// Renumbers inside the open transaction; false when the move changes nothing (no such category,
// none to pass on its side).
bool Renumber(PageObject& page, ado::Connection& conn, int32_t sortid, int16_t places, Direction dir) {
  // Moves wait for one another: on SQLite the transaction holds the database's write lock from
  // its start; on PostgreSQL the table lock below admits one move at a time (readers go on).
  if (conn.Engine() == "PostgreSQL") conn.Execute("lock table Qv_Class_1 in share row exclusive mode");

  auto own = conn.Execute("select sortorder from Qv_Class_1 where sortid=?", {Variant(sortid)});
  if (own->Eof()) return false;
  const Variant s = own->Get(0);
  own->Close();

  // The orders of the categories the move passes, nearest first: at most `places`, and only
  // those on the moved category's side, so that it never passes itself.
  std::vector<Variant> passed;
  {
    auto side = conn.Execute(dir == Direction::Up
                                 ? "select sortorder from Qv_Class_1 where sortorder<? order by sortorder desc"
                                 : "select sortorder from Qv_Class_1 where sortorder>? order by sortorder",
                             {s});
    for (; !side->Eof() && passed.size() < static_cast<size_t>(places); side->MoveNext()) {
      passed.push_back(side->Get(0));
    }
    side->Close();
  }
  if (passed.empty()) return false;

  // Park the moved category above all others: its order is free for the nearest passed one.
  auto highest = conn.Execute("select max(sortorder) From qv_class_1");
  const int64_t parked = int64_t{vb::CLng(highest->Get(0))} + 1;
  highest->Close();
  if (parked > std::numeric_limits<int32_t>::max()) throw vb::ScriptError(vb::err::kOverflow);
  conn.Execute("update Qv_Class_1 set sortorder=? where sortid=?",
               {Variant(static_cast<int32_t>(parked)), Variant(sortid)});

  // Each passed category moves one step towards the moved one's old place, into the order that
  // the park or the previous step freed (or that lay in a gap).
  const frame::Field& counter = dir == Direction::Up ? i : p;
  page[counter] = Variant(int32_t{1});
  for (const Variant& d : passed) {
    conn.Execute(dir == Direction::Up ? "update Qv_Class_1 set sortorder=sortorder+1 where sortorder=?"
                                      : "update Qv_Class_1 set sortorder=sortorder-1 where sortorder=?",
                 {d});
    page[counter] = Variant(vb::CLng(page[counter]) + 1);
  }
  // The moved category takes the order the last passed one left.
  conn.Execute("update Qv_Class_1 set sortorder=? where sortid=?", {passed.back(), Variant(sortid)});
  return true;
}

// Moves the category `sortid` by `places` in one transaction; a completed move redirects to the
// list and raises the abort code, one that changes nothing returns, and a failed one is told
// above the list, which shows the order as it stayed.
void Move(PageObject& page, int32_t sortid, int16_t places, Direction dir) {
  const ado::ConnectionRef conn = frame::PageConnection(page);
  bool moved = false;
  frame::StoreOrTell([&] {
    ado::Transaction move(*conn);
    if (!Renumber(page, *conn, sortid, places, dir)) return;
    move.Commit();
    moved = true;
  });
  if (!moved) return;
  frame::Response().Redirect(kListAgain);
  frame::RaiseAbort();
}

// UpOrder: "sortorder" and "MoveNum" from any part of the request, the category to move
// ("sortid") from the posted form only (frame::PostedValue). A "sortid" of 0,
// an empty "sortorder" or "MoveNum", or fewer than one place moves nothing; a "sortorder" or
// "MoveNum" that is no 16-bit number fails at its conversion (the method's ErrorLog line).
void UpOrder(PageObject& page) {
  if (!frame::RequestIsPost()) return;
  const web::Request& request = frame::Request();
  const std::string sortorder = Trimmed(request("sortorder"));
  const std::string move_num = Trimmed(request("MoveNum"));
  const int32_t sortid = frame::RequireWholeId(frame::PostedValue("sortid"), frame::WholeForm::Blanks);
  if (sortid == 0) return;
  // The posted order is checked only: the move reads the category's order from the table.
  if (!sortorder.empty()) vb::CInt(Variant(sortorder));
  const int16_t places = move_num.empty() ? 0 : vb::CInt(Variant(move_num));
  if (sortorder.empty() || places < 1) return;
  Move(page, sortid, places, Direction::Up);
}

// DownOrder: the same values from the posted form only; an empty "sortorder" or "MoveNum" fails
// at its conversion, and fewer than one place moves nothing.
void DownOrder(PageObject& page) {
  if (!frame::RequestIsPost()) return;
  const web::Collection& form = frame::Request().Form();
  const std::string sortorder = Trimmed(form.Item("sortorder"));
  const std::string move_num = Trimmed(form.Item("MoveNum"));
  const int32_t sortid = frame::RequireWholeId(frame::PostedValue("sortid"), frame::WholeForm::Blanks);
  vb::CInt(Variant(sortorder));
  const int16_t places = vb::CInt(Variant(move_num));
  if (places < 1) return;
  Move(page, sortid, places, Direction::Down);
}

// ---- Blocks ----------------------------------------------------------------------------------

// The move named by the query-string value "Action", compared exactly.
void Dispatch(PageObject& page) {
  page[action] = Variant(Trimmed(frame::Request().QueryString().Item("Action")));
  const std::string named = page[action].Text();
  if (named == "UpOrder" || named == "DownOrder") page.CallHelper(named, {});
}

void OpenCategories(PageObject& page) {
  page[sql] = Variant(kListQuery);
  auto rows = frame::OpenReadOnly(page, rssort, kListQuery);
  page[iCount] = Variant(rows->RecordCount());
  page[j] = Variant(int32_t{1});
}

constexpr std::string_view kCellOpen = "<td width=\"28%\" height=\"25\" align=\"left\" class=\"Forumrow\">";

// The move form of one direction: the numbers of places it offers (none: "&nbsp;").
std::string MoveForm(PageObject& page, std::string_view target, std::string_view caption,
                     std::string_view order_field, int32_t offered, const std::string& sortid,
                     const std::string& sortorder) {
  std::string out = "    <form action='sortorder.asp?Action=" + std::string(target) +
                    "' method='post'>\r\n      " + std::string(kCellOpen) + " ";
  if (offered > 0) {
    out += "<select name=MoveNum size=1><option value=0>" + std::string(caption) + "</option>";
    for (page[i] = Variant(int32_t{1}); vb::CLng(page[i]) <= offered; page[i] = Variant(vb::CLng(page[i]) + 1)) {
      const std::string k = page[i].Text();
      out += "<option value=" + k + ">" + k + "</option>";
    }
    out += "</select><input type=hidden name=sortid value=" + sortid +
           "><input type=hidden name=" + std::string(order_field) + " value=" + sortorder +
           ">&nbsp;<input type=submit name=Submit value=修改>";
  } else {
    out += "&nbsp;";
  }
  return out + " </td>\r\n    </form>\r\n";
}

void WriteRows(PageObject& page) {
  auto rows = page[rssort].As<ado::Recordset>();
  if (rows->Eof()) {
    Write(
        "<br><br><div align='center'>暂无类别请<a href=admin_class_ok.asp?action=add_Qv_Class_1>添加</a></div><br><br>");
    return;
  }
  const int32_t count = vb::CLng(page[iCount]);
  while (!rows->Eof()) {
    const int32_t at = vb::CLng(page[j]);
    const std::string sortid = (*rows)("sortid").Text();
    const std::string sortorder = (*rows)("sortorder").Text();
    // Category names come from outside the system: written as member text is.
    Write(std::string(kCellOpen) +
          "<p style=\"line-height: 150%\"><IMG src=\"../images_new/plus.gif\" width=\"9\" height=\"9\"> "
          "<a href=\"type.asp?sortid=" +
          sortid + "\">" + labels::DisplayEscape((*rows)("sort").Text()) +
          "</a> 〖<a href=Admin_class_ok.asp?action=edit_Qv_Class_1&id=" + sortid +
          "><font color=#ff0000>修改</font></a>│<a href='javascript:del_Qv_Class_1(" + sortid +
          ")'><font color=#ff0000>删除</font></a>〗</td>\r\n");
    Write(MoveForm(page, "UpOrder", "向上移动", "sortOrder", at - 1, sortid, sortorder));
    Write(MoveForm(page, "DownOrder", "向下移动", "sortorder", count - at, sortid, sortorder));
    Write("</td>\r\n</tr>\r\n");
    rows->MoveNext();
    page[j] = Variant(at + 1);
  }
  rows->Close();
  page[rssort] = Variant::Nothing();
}

frame::Helper Method(std::string name, void (*body)(PageObject&)) {
  return {std::move(name), {}, [body](PageObject& page, frame::HelperArgs&, Variant&) { body(page); }};
}

const frame::PageClass kClass213{{
    .class_name = "Class213",
    .page_path = "\\admin\\Sort\\Sortorder.asp",
    .fields = frame::Fields(frame::kPrologueFields, frame::kCounterFields, "action", "rssort", "sql", "iCount",
                            "j", "i", "p"),
    .blocks = {{1, frame::GuardedPagePrologue},
               {2, frame::PagePrologue},
               {4, frame::AdminAccessCheckFor("Class213")},  // login and code 06, before any move
               {5, Dispatch},
               {6, OpenCategories},
               {7, WriteRows},
               {9, frame::SiteFooter}},
    .helpers = {Method("UpOrder", UpOrder), Method("DownOrder", DownOrder)},
}};
QV_PAGE_CLASS(kClass213);

}  // namespace
}  // namespace qv::pages
