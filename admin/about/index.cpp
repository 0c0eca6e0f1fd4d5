// Class10, "\admin\about\index.asp": the administrator's list of about-us entries, filtered by
// type and searched by title, 20 a page with the highest id first, and the batch delete of the
// ticked entries. Types 1 to 3 each need their own permission code; the rest need the login.
#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "frame/admin_access.h"
#include "frame/fields.h"
#include "frame/helpers.h"
#include "frame/page_object.h"
#include "frame/page_values.h"
#include "frame/paging.h"
#include "frame/prologue.h"
#include "platform/ado/ado.h"
#include "platform/vb/functions.h"
#include "platform/web/web.h"

namespace qv::pages {
namespace {

using frame::PageObject;
using vb::Variant;
namespace f = frame::f;

void ListIntake(PageObject& page);
void WriteSearchWord(PageObject& page);
void WriteTypeOptions(PageObject& page);
void WriteListTable(PageObject& page);
void WritePager(PageObject& page);
void DeleteAnnounce(PageObject& page, frame::HelperArgs& args, Variant& result);

const frame::Field keywords{"keywords"};
const frame::Field action{"action"};
const frame::Field sql{"sql"};
const frame::Field rs1{"rs1"};
const frame::Field rs5{"rs5"};

const frame::PageClass kClass10{{
    .class_name = "Class10",
    .page_path = "\\admin\\about\\index.asp",
    .fields = frame::Fields(frame::kPrologueFields, frame::kCounterFields, keywords, action, f::idlist, f::idarr,
                            f::i, f::log_id, sql, f::rs, f::msg_per_page, f::totalrec, f::n, f::currentPage,
                            f::rowcount, rs1, rs5),
    .blocks = {{1, frame::AdminAccessCheckFor("Class10")},  // guard and login
               {2, frame::PagePrologue},
               {3, frame::EmptyBlock},
               {4, frame::PagePrologue},
               {6, ListIntake},        // filter, its permission, batch delete, query
               {7, WriteSearchWord},   // into the search box
               {8, WriteTypeOptions},  // into the type choice
               {9, frame::EmptyBlock},
               {10, frame::PagingSetup},
               {11, WriteListTable},
               {12, WritePager},
               {14, frame::SiteFooter}},
    .helpers = {{"deleteannounce", {"id"}, DeleteAnnounce},
                frame::helpers::kReplaceText,
                frame::helpers::kCheckStr,
                frame::helpers::kChkrequest,
                frame::helpers::kFormatDate,
                frame::helpers::kListPages},
}};
QV_PAGE_CLASS(kClass10);

constexpr std::string_view kCrLf = "\r\n";

using frame::PageConnection;

// The type filter as the value the query binds: a Long for a whole number, else the number.
Variant TypeFilterValue(const Variant& filter) {
  const double type = vb::CDbl(filter);
  if (type == std::floor(type) && type >= -2147483648.0 && type <= 2147483647.0) {
    return Variant(static_cast<int32_t>(type));
  }
  return Variant(type);
}

// The permission code a type filter needs, from the shared table of view codes; the type is
// compared as a number, so "01" and " 1 " are type 1.
std::optional<std::string_view> TypeCode(const Variant& filter) {
  const Variant type = TypeFilterValue(filter);
  if (type.type() != vb::VarType::Long) return std::nullopt;
  return frame::FindAdminViewCode("Class10", std::to_string(type.as_long()));
}

void ListIntake(PageObject& page) {
  web::Request& request = frame::Request();

  Variant word = request("keywords");
  page[keywords] = frame::Replace_Text(page, word);

  const Variant filter = request("action");
  const bool filtered = !filter.is_empty() && !filter.is_null() && filter.Text() != "";
  if (filtered) {
    Variant para = filter;
    if (!vb::CBool(frame::Chkrequest(page, para))) {
      frame::Response().Redirect(frame::kMalformedParameterRedirect);
      frame::RaiseAbort();
    }
    page[action] = filter;
    if (auto code = TypeCode(filter)) frame::RequireAdminPermission(page, *code);
  }

  frame::BatchDelete(page);

  std::string query = "select * from Qv_tarvoni_about";
  ado::Params params;
  std::string where;
  if (filtered) {
    where = "typeid=?";
    params.push_back(TypeFilterValue(filter));
  }
  const std::string word_text = page[keywords].Text();
  if (!word_text.empty()) {
    if (!where.empty()) where += " and ";
    where += "title like ?";
    params.push_back(Variant("%" + word_text + "%"));
  }
  if (!where.empty()) query += " where " + where;
  query += " order by id desc";
  page[sql] = Variant(query);

  auto list = std::make_shared<ado::Recordset>();
  page[f::rs] = Variant(vb::ObjectRef(list));
  list->Open(query, PageConnection(page), ado::adOpenKeyset, ado::adLockReadOnly, params);
  page[f::msg_per_page] = Variant(int32_t{20});
}

void WriteSearchWord(PageObject& page) { frame::Response().Write(page[keywords]); }

void WriteTypeOptions(PageObject& page) {
  auto types = std::make_shared<ado::Recordset>();
  page[rs1] = Variant(vb::ObjectRef(types));
  types->Open("select * from Qv_tarvoni_about_class", PageConnection(page), ado::adOpenKeyset,
              ado::adLockReadOnly);
  web::Response& out = frame::Response();
  while (!types->Eof()) {
    out.Write(Variant("<option value='" + (*types)("id").Text() + "'>" + (*types)("type").Text() + "</option>" +
                      std::string(kCrLf)));
    types->MoveNext();
  }
  types->Close();
}

// Marks every occurrence of the (HTML-encoded) search word in a title, case-sensitively.
std::string MarkedTitle(const std::string& title, const std::string& word) {
  if (word.empty()) return title;
  return vb::Replace(title, word, "<font color=red>" + word + "</font>");
}

// The type cell's link, or "" when the entry's type has no row.
std::string TypeLink(PageObject& page, const Variant& typeid_value) {
  auto type = std::make_shared<ado::Recordset>();
  page[rs5] = Variant(vb::ObjectRef(type));
  type->Open("select id,type from Qv_tarvoni_about_class where id=?", PageConnection(page), ado::adOpenKeyset,
             ado::adLockReadOnly, {typeid_value});
  if (type->Eof()) return "";
  return "<a href='index.asp?action=" + (*type)("id").Text() + "'>" + (*type)("type").Text() + "</a>";
}

void WriteListRow(PageObject& page, ado::Recordset& list) {
  const std::string id = list("id").Text();
  const std::string title = list("title").Text();  // a NULL title reads as ""
  Variant when = list("dateandtime");
  Variant style{int32_t{2}};

  std::string row;
  row += "\r\n    <tr height=\"20\">\r\n";
  row += "      <td align=\"left\" class=forumRow> <a href=\"/about/about.asp?id=" + id + "\" target=\"_blank\">" +
         MarkedTitle(title, page[keywords].Text()) + "</a> ";
  if (vb::Equals(list("tj"), Variant(int32_t{1}))) {
    row += "<img src=\"../images/thanx.gif\" alt=\"此条信息已设置推荐,点击修改可重新设置推荐属性！\" "
           "width=\"19\" height=\"19\" align=\"absmiddle\">";
  }
  row += " </td>\r\n";
  row += "      <td class=forumRow align=\"center\">\r\n        ";
  row += TypeLink(page, list("typeid"));
  row += "</td>\r\n";
  row += "      <td width=\"113\" align=\"center\" class=forumRow>" + frame::FormatDate(page, when, style).Text() +
         "　</td>\r\n";
  row += "      <td align=\"center\" class=forumRow><a href=\"edit.asp?id=" + id + "\">修改</a></td>\r\n";
  row += "      <td width=\"57\" align=\"center\" class=forumRow>" + frame::TickBox(id) + "</td>\r\n";
  row += "    </tr>\r\n    ";
  frame::Response().Write(Variant(row));
}

void WriteListTable(PageObject& page) {
  auto list = page[f::rs].As<ado::Recordset>();
  if (!list->Eof()) {
    frame::Response().Write(Variant(
        "      </td>\r\n"
        "    </tr>\r\n"
        "    <tr height=25 class=bodytitle>\r\n"
        "      <td width=\"60%\" align=\"left\" class=bodytitle><font color=\"ff6600\"><b>信息标题</b></font></td>\r\n"
        "      <td width=\"12%\" align=\"center\" class=bodytitle><font color=\"ff6600\"><b>所属类别</b></font></td>\r\n"
        "      <td width=\"14%\" align=\"center\" class=bodytitle><font color=\"ff6600\"><b>发布日期</b></font></td>\r\n"
        "      <td width=\"7%\" align=\"center\" class=bodytitle><font color=\"ff6600\"><b>修改</b></font></td>\r\n"
        "      <td width=\"7%\" align=\"center\" class=bodytitle>" +
        frame::DeleteButton(frame::DeleteConfirm::InForm) +
        "</td>\r\n"
        "    </tr>\r\n"
        "    "));
  }
  frame::ForEachListRow(page, [&] { WriteListRow(page, *list); });
}

void WritePager(PageObject& page) {
  web::Server& server = frame::Server();
  Variant link{"index.asp?action=" + server.URLEncode(page[action].Text()) +
               "&keywords=" + server.URLEncode(frame::Request()("keywords").Text())};
  frame::Response().Write(frame::listPages(page, link));
}

// Deletes one entry. A failed delete says so and lets the batch go on; it is not logged.
void DeleteAnnounce(PageObject& page, frame::HelperArgs& args, Variant&) {
  const Variant id = args[0];
  const bool deleted =
      frame::resume_next([&] { PageConnection(page)->Execute("delete from Qv_tarvoni_about where id=?", {id}); });
  if (!deleted) frame::resume_next([] { frame::Response().Write(Variant("删 除 失 败 !<br>")); });
}

}  // namespace
}  // namespace qv::pages
